// The benchmark window on the fake sound system: start-up state, device changes, clicks, hover,
// the Start command and what the window shows.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>

#include "ShellFixture.h"
#include "app/Program.h"
#include "shell/Layout.h"
#include "shell/SkinBitmap.h"
#include "shell/TextFont.h"
#include "signal/WaveFile.h"
#include "support/RiffBytes.h"

namespace loadprobe::testing {
namespace {

using shell::Control;
using shell::TestBox;

// Drops the alpha byte, so pixels from images in different formats compare by colour alone.
QRgb pixelAt(const QImage& image, QPoint p) {
    return image.pixel(p) & 0xffffffu;
}

// The lowest value of each channel in an area: where a text on a lighter background covers
// pixels fully, its own colour.
QRgb darkestIn(const QImage& image, QRect area) {
    // Each channel starts at 255 so any pixel can lower it; an empty area gives white.
    int red = 255, green = 255, blue = 255;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            red = std::min(red, qRed(p));
            green = std::min(green, qGreen(p));
            blue = std::min(blue, qBlue(p));
        }
    }
    return qRgb(red, green, blue) & 0xffffffu;
}

// A band 300 wide and 15 high, the window font height checked in the fresh-start test, starting at
// a caption's position.
QRect titleArea(QPoint at) {
    return QRect(at, QSize(300, 15));
}

// Default field texts, the fixed geometry and the font height; all four test boxes start checked
// and enabled, and the first device is selected in both the list and the program.
TEST_F(ShellTest, FreshStartShowsTheDefaultsAndTheFirstDevice) {
    shell::MainWindow& w = open();
    EXPECT_EQ(w.windowTitle().toStdString(), "Vestrel 3DSound: CPU Utilization test");
    EXPECT_EQ(w.size(), QSize(450, 398));
    // Equal minimum and maximum sizes keep the window from being resized.
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
    EXPECT_FALSE(w.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.sampleRateEdit().text(), "44100");
    EXPECT_EQ(w.buffersEdit().text(), "16");
    EXPECT_EQ(w.timeEdit().text(), "120");
    EXPECT_EQ(w.sampleRateEdit().geometry(), QRect(160, 150, 60, 16));
    EXPECT_EQ(w.timeEdit().geometry(), QRect(160, 320, 60, 16));
    EXPECT_EQ(w.deviceList().geometry(), QRect(20, 40, 405, 93));
    EXPECT_TRUE(w.sampleRateEdit().alignment() & Qt::AlignRight);
    for (Control box :
         {Control::Test2D, Control::Test3DSoftware, Control::Test3DHardware, Control::TestEax}) {
        EXPECT_TRUE(w.control(box).checked);
        EXPECT_FALSE(w.control(box).disabled);
    }
    EXPECT_FALSE(w.control(Control::Batch).checked);
    EXPECT_FALSE(w.control(Control::ExternalWave).checked);
    ASSERT_EQ(w.deviceList().count(), 3);
    EXPECT_EQ(w.deviceList().currentRow(), 0);
    // The title is the device name followed by its driver file in parentheses.
    EXPECT_EQ(w.deviceTitle(), "Card One (one.so)");
    EXPECT_EQ(w.program().device().currentDevice(), 0);
    // Each test title ends with a buffer limit in parentheses, taken from the selected device's
    // capabilities.
    EXPECT_EQ(w.testTitle(TestBox::Test2D), "Test DirectSound 2D hardware (64 buffers max)");
    EXPECT_EQ(w.testTitle(TestBox::Test3DSoftware),
              "Test DirectSound 3D software (128 buffers max)");
    EXPECT_EQ(w.testTitle(TestBox::Test3DHardware),
              "Test DirectSound 3D hardware (64 buffers max)");
    EXPECT_EQ(w.testTitle(TestBox::TestEax), "Test DirectSound 3D EAX 2 (64 buffers max)");
    // A normal start shows no message box at all.
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(QFontMetrics(shell::windowFont()).height(), 15);
}

TEST_F(ShellTest, DeviceChangesSetBoxesAndTitles) {
    shell::MainWindow& w = open();
    selectRow(1);  // 2 hardware 3D buffers, no EAX
    EXPECT_EQ(w.selectedDevice(), 1);
    EXPECT_EQ(w.program().device().currentDevice(), 1);
    EXPECT_EQ(w.deviceTitle(), "Plain Two (two.so)");
    EXPECT_TRUE(w.control(Control::Test3DHardware).disabled);
    EXPECT_TRUE(w.control(Control::Test3DHardware).checked);  // kept while disabled
    EXPECT_TRUE(w.control(Control::TestEax).disabled);
    EXPECT_EQ(w.testTitle(TestBox::Test3DHardware), "Test DirectSound 3D hardware (2 buffers max)");
    // Without EAX the title drops the buffer count but keeps its trailing space.
    EXPECT_EQ(w.testTitle(TestBox::TestEax), "Test DirectSound 3D EAX 2 ");

    selectRow(2);  // 3 hardware 3D buffers, one mixing buffer
    EXPECT_FALSE(w.control(Control::Test3DHardware).disabled);
    EXPECT_FALSE(w.control(Control::TestEax).disabled);
    // The 2D title follows the device and says software here instead of hardware.
    EXPECT_EQ(w.testTitle(TestBox::Test2D), "Test DirectSound 2D software (128 buffers max)");
    EXPECT_EQ(w.testTitle(TestBox::Test3DHardware), "Test DirectSound 3D hardware (3 buffers max)");
}

TEST_F(ShellTest, DisabledBoxesShowGreyAtOnceAndTheirTitlesGreyAtTheNextPaint) {
    shell::MainWindow& w = open();
    const shell::WindowCompositor& p = w.compositor();
    const QImage disabled = shell::loadBitmap(resources::bitmapRoot(), shell::kDisabledBitmap);
    const QImage checked = shell::loadBitmap(resources::bitmapRoot(), shell::kCheckedBitmap);
    const QPoint hardwareBox = shell::layout::kTest3DHardwareBox.topLeft();
    // Before any change the hardware caption is drawn in black: its darkest pixel is 0.
    EXPECT_EQ(darkestIn(p.backBuffer(), titleArea(shell::layout::kTest3DHardwareTitle)), 0u);

    selectRow(1);
    // The box switches to the disabled picture on the surface at once, before any paint; (6,6)
    // lies inside the box picture.
    EXPECT_EQ(pixelAt(p.surface(), hardwareBox + QPoint(6, 6)), pixelAt(disabled, QPoint(6, 6)));
    // grab() makes the window paint, which composes the captions anew into the back buffer.
    w.grab();  // the next paint
    // Both disabled boxes now have grey captions, while the caption of the still enabled 3D
    // software box stays black.
    EXPECT_EQ(darkestIn(p.backBuffer(), titleArea(shell::layout::kTest3DHardwareTitle)), 0xa0a0a0u);
    EXPECT_EQ(darkestIn(p.backBuffer(), titleArea(shell::layout::kTestEaxTitle)), 0xa0a0a0u);
    EXPECT_EQ(darkestIn(p.backBuffer(), titleArea(shell::layout::kTest3DSoftwareTitle)), 0u);

    selectRow(0);
    // Re-enabling shows the checked picture straight away, because the box kept its check while it
    // was disabled.
    EXPECT_EQ(pixelAt(p.surface(), hardwareBox + QPoint(6, 6)), pixelAt(checked, QPoint(6, 6)));
}

TEST_F(ShellTest, RenderedWindowHasItsPicturesAtTheirPlaces) {
    shell::MainWindow& w = open();
    const shell::WindowCompositor& p = w.compositor();
    // grab() renders through the window's paint, so this is the picture the display would get.
    const QImage shown = w.grab().toImage();
    ASSERT_EQ(shown.size(), QSize(450, 398));
    const QImage checked = shell::loadBitmap(resources::bitmapRoot(), shell::kCheckedBitmap);
    const QImage background = shell::loadBitmap(resources::bitmapRoot(), shell::kBackgroundBitmap);
    for (int y = 0; y < 13; ++y) {
        for (int x = 0; x < 13; ++x) {
            // The 13-by-13 checked picture must match pixel for pixel at (20,210).
            ASSERT_EQ(pixelAt(shown, QPoint(20 + x, 210 + y)), pixelAt(checked, QPoint(x, y)))
                << x << "," << y;
        }
    }
    // The black panels lie under the number fields; around them is the background.
    for (QRect field :
         {shell::layout::kSampleRateEdit, shell::layout::kBuffersEdit, shell::layout::kTimeEdit}) {
        // Black at both corners of each field and a non-black pixel just outside its top-left
        // corner show that the panel covers exactly the field's rect.
        EXPECT_EQ(pixelAt(p.backBuffer(), field.topLeft()), 0u);
        EXPECT_EQ(pixelAt(p.backBuffer(), field.bottomRight()), 0u);
        EXPECT_NE(pixelAt(p.backBuffer(), field.topLeft() - QPoint(1, 1)), 0u);
    }
    // A corner with nothing drawn over it shows the background picture itself.
    EXPECT_EQ(pixelAt(shown, QPoint(440, 390)), pixelAt(background, QPoint(440, 390)));
    // The Start button at rest: half face, half background.
    const QImage face = shell::loadBitmap(resources::bitmapRoot(), shell::kStartBitmap);
    // A sample point that lies inside the button face.
    const QPoint inFace(70, 10);
    const QRgb bg = background.pixel(shell::layout::kStartButton.topLeft() + inFace);
    const QRgb fg = face.pixel(inFace);
    // At rest the button's blend level is 128, as the hover test confirms, so each channel is the
    // background blended halfway toward the face.
    EXPECT_EQ(pixelAt(shown, shell::layout::kStartButton.topLeft() + inFace),
              qRgb(shell::blendChannel(qRed(bg), qRed(fg), 128),
                   shell::blendChannel(qGreen(bg), qGreen(fg), 128),
                   shell::blendChannel(qBlue(bg), qBlue(fg), 128)) &
                  0xffffffu);
}

TEST_F(ShellTest, HoverLightsOnlyTheButtonUnderThePointer) {
    shell::MainWindow& w = open();
    const shell::WindowCompositor& p = w.compositor();
    const QImage composedBefore = p.backBuffer().copy();
    const QImage boxBefore = p.surface().copy(shell::layout::kTest2DBox);
    const QPoint start = shell::layout::kStartButton.topLeft();

    w.hover(start + QPoint(1, 1));
    // A point one pixel inside raises that button to 255, while the other buttons stay at the
    // resting 128.
    EXPECT_EQ(w.control(Control::Start).blendLevel, 255);
    EXPECT_EQ(w.control(Control::SaveLog).blendLevel, 128);
    EXPECT_EQ(w.control(Control::About).blendLevel, 128);
    // The hover draw goes straight to the surface and matches the control's own composed image
    // there.
    EXPECT_EQ(p.surface().copy(shell::layout::kStartButton),
              w.control(Control::Start).composed().copy().convertToFormat(QImage::Format_RGB32));
    EXPECT_NE(p.surface().copy(shell::layout::kStartButton),
              composedBefore.copy(shell::layout::kStartButton));
    // A button hover leaves the boxes' pixels untouched.
    EXPECT_EQ(p.surface().copy(shell::layout::kTest2DBox), boxBefore);
    EXPECT_EQ(p.backBuffer(), composedBefore);  // hover never composes

    w.hover(start);  // the edge belongs to nothing
    EXPECT_EQ(w.control(Control::Start).blendLevel, 128);
    w.hover(shell::layout::kTest2DBox.topLeft() + QPoint(1, 1));
    // A box also takes level 255 under the pointer.
    EXPECT_EQ(w.control(Control::Test2D).blendLevel, 255);
    EXPECT_EQ(p.surface().copy(shell::layout::kTest2DBox), boxBefore);  // boxes keep their look
    // Moving off the Start button puts its composed resting look back on the surface.
    EXPECT_EQ(p.surface().copy(shell::layout::kStartButton),
              composedBefore.copy(shell::layout::kStartButton));
}

TEST_F(ShellTest, ClicksToggleBoxesStrictlyInsideAndDoubleClicksTwice) {
    shell::MainWindow& w = open(true);
    const QPoint batch = shell::layout::kBatchBox.topLeft();
    // Only a point one pixel in on both axes toggles the box; (1,0) still lies on the top edge.
    w.onClick(batch);  // the edge
    EXPECT_FALSE(w.control(Control::Batch).checked);
    w.onClick(batch + QPoint(1, 0));
    EXPECT_FALSE(w.control(Control::Batch).checked);
    w.onClick(batch + QPoint(1, 1));
    EXPECT_TRUE(w.control(Control::Batch).checked);

    // Through the window, as a platform delivers it: Qt makes the second press of the pair the
    // double click, so the window sees press, release, double click, release.
    QTest::mouseDClick(w.windowHandle(), Qt::LeftButton, {}, shell::layout::kTest2DBox.center());
    // Test2D started checked, so the press turns it off and the double click turns it back on.
    EXPECT_TRUE(w.control(Control::Test2D).checked);  // twice
    QTest::mouseClick(&w, Qt::LeftButton, {}, shell::layout::kTest2DBox.center());
    EXPECT_FALSE(w.control(Control::Test2D).checked);
    // A right click changes nothing.
    QTest::mouseClick(&w, Qt::RightButton, {}, shell::layout::kTest2DBox.center());
    EXPECT_FALSE(w.control(Control::Test2D).checked);

    selectRow(1);
    clickInside(Control::Test3DHardware);  // disabled: nothing changes
    EXPECT_TRUE(w.control(Control::Test3DHardware).checked);
    // No click reached Start, so nothing was recorded even though recordStarts was set.
    EXPECT_TRUE(starts.empty());
}

TEST_F(ShellTest, StartTakesTheFieldsAsTypedAndDisabledBoxesAsOff) {
    shell::MainWindow& w = open(true);
    selectRow(1);
    // The field texts are read as editValue reads them: empty gives 0, leading zeros are dropped
    // and an overflowing number clamps to INT32_MAX.
    w.sampleRateEdit().setText("");
    w.buffersEdit().setText("007");
    w.timeEdit().setText("99999999999999");
    // Unchecks the 2D box, which started checked.
    clickInside(Control::Test2D);
    clickInside(Control::Start);
    // One click on Start gives exactly one recorded start.
    ASSERT_EQ(starts.size(), 1u);
    const engine::BenchSettings& s = starts[0].settings;
    // The device comes from the selected row.
    EXPECT_EQ(s.device, 1);
    EXPECT_EQ(s.sampleRate, 0);
    EXPECT_EQ(s.bufferCount, 7);
    EXPECT_EQ(s.durationSeconds, INT32_MAX);
    EXPECT_EQ(s.test2D, 0);
    EXPECT_EQ(s.test3DSoftware, 1);
    EXPECT_EQ(s.test3DHardware, 0);  // checked but disabled
    EXPECT_EQ(s.test3DEax, 0);
    EXPECT_FALSE(starts[0].batch);
    EXPECT_FALSE(starts[0].externalWave);

    // Each click turns its box on, so the second start carries both flags.
    clickInside(Control::Batch);
    clickInside(Control::ExternalWave);
    clickInside(Control::Start);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_TRUE(starts[1].batch);
    EXPECT_TRUE(starts[1].externalWave);
}

TEST_F(ShellTest, EditValuesAreTheLeadingDigits) {
    // Only leading digits count: any non-digit ends the number, so a leading one gives 0. Values
    // above 2147483647 clamp, and leading zeros, even 31 of them, do not add to the size.
    const std::vector<std::pair<std::string, int32_t>> cases = {{"", 0},
                                                                {"0", 0},
                                                                {"44100", 44100},
                                                                {"12ab", 12},
                                                                {"x12", 0},
                                                                {"0012", 12},
                                                                {"2147483647", INT32_MAX},
                                                                {"2147483648", INT32_MAX},
                                                                {std::string(40, '1'), INT32_MAX},
                                                                {std::string(31, '0') + "5", 0}};
    for (const auto& [text, value] : cases) EXPECT_EQ(shell::editValue(text), value) << text;
}

TEST_F(ShellTest, EnterInAFieldEndsTheNumberTheRunUses) {
    // Keys typed into an emptied buffers field, "\n" for Enter, and the count the run gets.
    const std::vector<std::pair<std::string, int32_t>> cases = {
        {"1\n9", 1}, {"\n7", 0}, {"24\n\n5", 24}, {"4x 2", 42}, {"", 0}};
    shell::MainWindow& w = open(true);
    for (const auto& [keys, value] : cases) {
        w.buffersEdit().setText("");
        for (char key : keys) {
            if (key == '\n') {
                QTest::keyClick(&w.buffersEdit(), Qt::Key_Return);
            } else {
                QTest::keyClick(&w.buffersEdit(), key);
            }
        }
        clickInside(Control::Start);
        ASSERT_FALSE(starts.empty());
        EXPECT_EQ(starts.back().settings.bufferCount, value) << keys;
        // The rate field is never touched, so every run keeps its default.
        EXPECT_EQ(starts.back().settings.sampleRate, 44100) << keys;
    }
}

// Tab from the device list until the focus comes back to it: the names in the order reached.
std::vector<std::string> tabCycle(shell::MainWindow& w,
                                  const std::function<std::string()>& focused) {
    // Starting from the list fixes the first entry of the cycle.
    w.deviceList().setFocus();
    std::vector<std::string> seen{focused()};
    // At most 20 presses, so a focus chain that never comes back ends the loop instead of running
    // forever.
    for (int i = 0; i < 20; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Stops as soon as the first name comes back; that repeat is not recorded.
        if (focused() == seen.front()) break;
        seen.push_back(focused());
    }
    return seen;
}

TEST_F(ShellTest, TabReachesTheSkinnedControlsInReadingOrderAndSkipsDisabledBoxes) {
    shell::MainWindow& w = open(true);
    w.activateWindow();
    // The tabbing below goes to the active window's focus widget, so the test waits until the
    // window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    const auto name = [this] { return focused(); };
    // The skinned controls are placed between the edits by their position, not grouped together:
    // wave falls between rate and buffers.
    EXPECT_EQ(tabCycle(w, name),
              (std::vector<std::string>{"list", "rate", "wave", "buffers", "batch", "2d", "3dsoft",
                                        "3dhard", "eax", "time", "start", "about", "savelog"}));
    selectRow(1);  // 3D hardware and EAX disabled
    EXPECT_EQ(tabCycle(w, name),
              (std::vector<std::string>{"list", "rate", "wave", "buffers", "batch", "2d", "3dsoft",
                                        "time", "start", "about", "savelog"}));
    selectRow(0);
    // Re-enabling the boxes puts both back in the chain, giving 13 stops again.
    EXPECT_EQ(tabCycle(w, name).size(), 13u);
}

TEST_F(ShellTest, SpaceUsesTheFocusedControlAndTheMarkFollowsTheFocus) {
    shell::MainWindow& w = open(true);
    const shell::WindowCompositor& p = w.compositor();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    auto tabTo = [this](const std::string& target) {
        for (int i = 0; i < 20 && focused() != target; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        return focused() == target;
    };
    auto shown = [&w] { return w.grab().toImage(); };
    // No control shows a mark before any of them has the focus.
    for (const auto& [c, name] : kControlNames) EXPECT_EQ(focusMarkPixels(shown(), c), 0) << name;

    ASSERT_TRUE(tabTo("batch"));
    const int ring = 2 * (13 + 2 * shell::layout::kFocusMarkGap - 1) * 2;  // 16 x 16 border
    EXPECT_EQ(focusMarkPixels(shown(), Control::Batch), ring / 2);         // every other pixel
    // The mark is also in the composed back buffer, not only on what was shown.
    EXPECT_EQ(focusMarkPixels(p.backBuffer(), Control::Batch), ring / 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(w.control(Control::Batch).checked);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_FALSE(w.control(Control::Batch).checked);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A);  // only Space presses
    EXPECT_FALSE(w.control(Control::Batch).checked);

    ASSERT_TRUE(tabTo("2d"));
    EXPECT_EQ(focusMarkPixels(shown(), Control::Batch), 0);
    EXPECT_GT(focusMarkPixels(shown(), Control::Test2D), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // Space unchecks 2D, which started checked.
    EXPECT_FALSE(w.control(Control::Test2D).checked);

    // The mouse neither takes nor moves the focus.
    QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, shell::layout::kBatchBox.center());
    EXPECT_TRUE(w.control(Control::Batch).checked);
    QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, shell::layout::kBatchBox.center());
    EXPECT_FALSE(w.control(Control::Batch).checked);
    // The two clicks on batch left the focus on 2d.
    EXPECT_EQ(focused(), "2d");

    ASSERT_TRUE(tabTo("about"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // Space on About opens the about box, as a click does.
    EXPECT_EQ(dialogs.aboutBoxes, 1);
    ASSERT_TRUE(tabTo("start"));
    EXPECT_GT(focusMarkPixels(shown(), Control::Start), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_EQ(starts.size(), 1u);
    // The run sees the 2D box unchecked by Space above, and batch off after the two clicks.
    EXPECT_EQ(starts[0].settings.test2D, 0);
    EXPECT_FALSE(starts[0].batch);
    ASSERT_TRUE(tabTo("savelog"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // Space on Save Log asks for a file; no answer is queued for it.
    EXPECT_EQ(dialogs.saveRequests.size(), 1u);
}

// With all four boxes unchecked, Start sounds one tone and saves no results file.
TEST_F(ShellTest, StartWithNothingToTestOnlyBeeps) {
    shell::MainWindow& w = open();
    for (Control box :
         {Control::Test2D, Control::Test3DSoftware, Control::Test3DHardware, Control::TestEax}) {
        clickInside(box);
    }
    clickInside(Control::Start);
    // Tones are recorded as frequency/milliseconds.
    EXPECT_EQ(tones, (std::vector<std::string>{"100/1"}));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_FALSE(w.testScreen().active());
    // No .xml file appears in the test's directory.
    for (const std::string& name : files()) EXPECT_EQ(name.find(".xml"), std::string::npos);
}

TEST_F(ShellTest, StartRunsThroughTheTestScreenAndSavesResults) {
    shell::MainWindow& w = open();
    selectRow(1);
    // A short run keeps the test quick.
    w.timeEdit().setText("1");
    clickInside(Control::Start);
    EXPECT_TRUE(dialogs.messages.empty());
    // The results file is named from the virtual platform's clock, so its name is fixed.
    EXPECT_TRUE(fileExists("VL3D_Tuesday_04_November_2003_15_22_30.xml"));
    // The run sounds exactly these two tones, in this order.
    EXPECT_EQ(tones, (std::vector<std::string>{"1000/1", "500/5"}));
    EXPECT_FALSE(w.testScreen().active());
    // No override cursor is left behind after the run.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(w.isVisible());
    const std::string log = readFile("Vestrel3dSoundBench.log");
    // The log uses CRLF line ends.
    EXPECT_NE(log.find("Create Audio thread..Ok\r\n"), std::string::npos);
}

TEST_F(ShellTest, TheStatusLineSaysWhereTheResultsWentAndClearsOnTheNextStart) {
    shell::MainWindow& w = open();
    const std::string folder = std::filesystem::current_path().string();
    const std::string single = "VL3D_Tuesday_04_November_2003_15_22_30.xml";
    // Even a zero duration runs and saves a file.
    w.timeEdit().setText("0");
    EXPECT_EQ(w.status(), "");

    clickInside(Control::Start);
    EXPECT_EQ(w.status(), "Saved " + single + " in " + folder);

    // The platform fails writes to that file with ENOSPC, and the status line shows the system's
    // text for that error.
    platform.writeErrors[single] = ENOSPC;
    clickInside(Control::Start);
    EXPECT_EQ(w.status(), "Cannot save " + single + ": " + std::strerror(ENOSPC));
    ASSERT_EQ(dialogs.messages.size(), 1u);  // the box, as before
    EXPECT_EQ(dialogs.messages[0].text, "Cannot save " + single);

    clickInside(Control::Batch);
    clickInside(Control::Start);
    // With batch on, one status line counts the files: five of them here.
    EXPECT_EQ(w.status(), "Saved 5 results files in " + folder);

    // Drawn in the band below the controls; a Start with nothing to test saves nothing and
    // leaves the band empty.
    const auto darkPixels = [&w] {
        const QImage band = w.grab().toImage().copy(shell::layout::kStatusLine);
        int dark = 0;
        for (int y = 0; y < band.height(); ++y) {
            for (int x = 0; x < band.width(); ++x) dark += qGray(band.pixel(x, y)) < 64 ? 1 : 0;
        }
        return dark;
    };
    EXPECT_GT(darkPixels(), 50);
    // Turns batch and all four tests off, so the next Start saves nothing.
    for (Control c : {Control::Batch, Control::Test2D, Control::Test3DSoftware,
                      Control::Test3DHardware, Control::TestEax}) {
        clickInside(c);
    }
    clickInside(Control::Start);
    EXPECT_EQ(w.status(), "");
    EXPECT_EQ(darkPixels(), 0);
}

TEST_F(ShellTest, BatchWithTheExternalWaveRunsEveryPassOnTheWave) {
    // The results name the wave only when it really plays: the file must be there.
    writeBytes(signal::kTestWaveFile, waveFile({}, std::string(64, '\x01')));
    shell::MainWindow& w = open();
    w.timeEdit().setText("0");
    // Turns off the three 3D tests, which leaves only 2D, and turns on batch and the external
    // wave.
    for (Control c : {Control::Test3DSoftware, Control::Test3DHardware, Control::TestEax,
                      Control::Batch, Control::ExternalWave}) {
        clickInside(c);
    }
    clickInside(Control::Start);
    EXPECT_TRUE(dialogs.messages.empty());
    const std::string results = readFile("Batch_VL3D_Tuesday_04_November_2003_15_22_30.xml");
    EXPECT_NE(results.find("Using external wave file"), std::string::npos);
    // No 3D software pass is named, because that box was unchecked.
    EXPECT_EQ(results.find("DirectSound 3D software"), std::string::npos);
    EXPECT_FALSE(w.testScreen().active());
}

TEST_F(ShellTest, FailedRunShowsTheFatalMessageOwnedByTheWindow) {
    open();
    // The first three buffers are the enumeration's probes, one per device; the fourth is the
    // primary buffer of the run.
    sound.fail("CreateSoundBuffer", 5, api::kErrOutOfMemory, true);
    clickInside(Control::Start);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    // The fatal message is owned by the window, unlike the picture errors further down.
    EXPECT_TRUE(dialogs.messages[0].owned);
    EXPECT_EQ(dialogs.messages[0].text,
              "Error during tests - Program terminating.\nSee the log file for details.");
    EXPECT_EQ(dialogs.messages[0].title, "Fatal error...");
    // The test screen is closed again after the failure.
    EXPECT_FALSE(window->testScreen().active());
}

TEST_F(ShellTest, AboutOpensFromTheButtonAndF1AndAltXCloses) {
    shell::MainWindow& w = open(true);
    clickInside(Control::About);
    EXPECT_EQ(dialogs.aboutBoxes, 1);
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // F1 pressed in the list reaches the window and opens the about box, not a run.
    QTest::keyClick(&w.deviceList(), Qt::Key_F1);
    EXPECT_EQ(dialogs.aboutBoxes, 2);
    EXPECT_TRUE(starts.empty());

    w.timeEdit().setFocus();
    // Alt+X in an edit closes the window and types nothing into the field.
    QTest::keyClick(&w.timeEdit(), Qt::Key_X, Qt::AltModifier);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.timeEdit().text(), "120");
}

TEST_F(ShellTest, WindowMenuEndsWithASeparatorAndAboutAndCloseStillWorks) {
    shell::MainWindow& w = open(true);
    const auto menu = w.createWindowMenu();
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), "Close");
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2]->text(), "About");
    items[2]->trigger();
    EXPECT_EQ(dialogs.aboutBoxes, 1);
    // About leaves the window open; only Close hides it.
    EXPECT_TRUE(w.isVisible());
    items[0]->trigger();
    EXPECT_FALSE(w.isVisible());
}

TEST_F(ShellTest, MissingPicturesAreReportedOnceEachAndTheWindowStillOpens) {
    shell::MainWindow& w = open(false, QStringLiteral("/nonexistent/"));
    // Eight messages, none of them owned, and the window still opens with its device list filled.
    ASSERT_EQ(dialogs.messages.size(), 8u);
    for (const ShownMessage& m : dialogs.messages) {
        EXPECT_FALSE(m.owned);
        EXPECT_EQ(m.text, "Loading Bitmap from resource error");
        EXPECT_EQ(m.title, "Resource Error");
    }
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.deviceList().count(), 3);
}

TEST_F(ShellTest, LongDeviceNamesAreCutForTheTitle) {
    // 200 ASCII x followed by a two-byte UTF-8 é.
    sound.addDevice(std::string(200, 'x') + "\xc3\xa9", "long.so");
    shell::MainWindow& w = open();
    selectRow(3);
    // The title keeps only 127 bytes, which cuts off the é along with the rest of the name.
    EXPECT_EQ(w.deviceTitle(), std::string(127, 'x'));
    // The list shows the whole name: 200 x, the é as one character, and the 10 characters of "
    // (long.so)".
    EXPECT_EQ(w.deviceList().item(3)->text().size(), 200 + 1 + 10);
}

}  // namespace
}  // namespace loadprobe::testing
