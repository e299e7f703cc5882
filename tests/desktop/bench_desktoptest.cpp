// The benchmark's window on a real X server under a window manager, driven by real pointer and
// key input: the skinned boxes and buttons answer the pointer where they are drawn, and the
// keyboard shortcuts reach the window through the window manager.

#include <gtest/gtest.h>

#include <QApplication>
#include <QStyleHints>
#include <clocale>
#include <string>
#include <utility>
#include <vector>

#include "RealInput.h"
#include "ShellFixture.h"

namespace loadprobe::testing {
namespace {

using shell::Control;

class BenchOnDesktop : public ShellTest {
protected:
    shell::MainWindow& show() {
        shell::MainWindow& w = open(true);
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        EXPECT_TRUE(desktop::waitUntil([&w] { return w.isActiveWindow(); }));
        return w;
    }

    QPoint onScreen(Control c) { return window->mapToGlobal(window->control(c).rect().center()); }

    // Presses Tab until target has the focus; false when it never does.
    bool tabTo(const std::string& target) {
        for (int i = 0; i < 20 && focused() != target; ++i) desktop::key("Tab");
        return focused() == target;
    }
};

// The mouse events a widget gets, in order.
class MouseEventLog final : public QObject {
public:
    std::vector<QEvent::Type> types;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
                types.push_back(event->type());
                break;
            default:
                break;
        }
        return false;
    }
};

TEST_F(BenchOnDesktop, RealDoubleClicksOnABoxCountAsTwoClicks) {
    shell::MainWindow& w = show();
    // The X server stamps each click when it arrives; on a busy machine xdotool's 300 ms gap
    // can arrive past the desktop's usual 400 ms. A longer double-click time keeps every gap
    // below inside it; the window's handling does not depend on the length.
    QStyleHints& hints = *QGuiApplication::styleHints();
    const int usualInterval = hints.mouseDoubleClickInterval();
    hints.setMouseDoubleClickInterval(1000);
    // Gaps between the two clicks, all within the double-click time.
    const std::vector<std::pair<Control, int>> cases = {
        {Control::Test2D, 50}, {Control::Batch, 150}, {Control::ExternalWave, 300}};
    for (const auto& [box, gapMs] : cases) {
        MouseEventLog log;
        w.installEventFilter(&log);
        const bool before = w.control(box).checked;
        desktop::xdotool(desktop::moveTo(onScreen(box)) + QStringList{"click", "--repeat", "2",
                                                                      "--delay",
                                                                      QString::number(gapMs), "1"});
        EXPECT_TRUE(desktop::waitUntil([&log] { return log.types.size() >= 4; }));
        desktop::settle(100);
        w.removeEventFilter(&log);
        // Qt turns the second press into the double click.
        EXPECT_EQ(log.types, (std::vector<QEvent::Type>{
                                 QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                 QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}))
            << gapMs;
        EXPECT_EQ(w.control(box).checked, before) << gapMs;
        // Long enough apart that the next pair starts afresh.
        desktop::settle(QApplication::doubleClickInterval() + 100);
    }
    EXPECT_TRUE(starts.empty());
    hints.setMouseDoubleClickInterval(usualInterval);
}

TEST_F(BenchOnDesktop, EnterInTheBuffersFieldEndsTheNumberTheRunUses) {
    shell::MainWindow& w = show();
    desktop::click(w.mapToGlobal(shell::layout::kBuffersEdit.center()));
    ASSERT_EQ(focused(), "buffers");
    desktop::key("ctrl+a");
    desktop::type("1");
    desktop::key("Return");
    desktop::type("9");
    desktop::click(onScreen(Control::Start));
    ASSERT_TRUE(desktop::waitUntil([this] { return !starts.empty(); }));
    EXPECT_EQ(starts.front().settings.bufferCount, 1);
    EXPECT_EQ(starts.front().settings.sampleRate, 44100);
    EXPECT_EQ(starts.front().settings.durationSeconds, 120);
}

TEST_F(BenchOnDesktop, TabReachesTheSkinnedControlsAndSpaceUsesThem) {
    shell::MainWindow& w = show();
    ASSERT_EQ(focused(), "list");
    const QRect shownWindow(w.mapToGlobal(QPoint(0, 0)), w.size());
    ASSERT_EQ(focusMarkPixels(desktop::screenPixels(shownWindow), Control::Batch), 0);

    ASSERT_TRUE(tabTo("batch"));
    // What a user sees: the dotted ring around the box.
    EXPECT_TRUE(desktop::waitUntil(
        [&] { return focusMarkPixels(desktop::screenPixels(shownWindow), Control::Batch) > 20; }));
    desktop::key("space");
    EXPECT_TRUE(w.control(Control::Batch).checked);
    ASSERT_TRUE(tabTo("2d"));
    desktop::key("space");
    EXPECT_FALSE(w.control(Control::Test2D).checked);
    EXPECT_TRUE(desktop::waitUntil(
        [&] { return focusMarkPixels(desktop::screenPixels(shownWindow), Control::Batch) == 0; }));
    // Backwards, and the pointer still clicks without taking the focus.
    desktop::key("shift+Tab");
    EXPECT_EQ(focused(), "batch");
    desktop::click(onScreen(Control::ExternalWave));
    EXPECT_TRUE(w.control(Control::ExternalWave).checked);
    EXPECT_EQ(focused(), "batch");

    ASSERT_TRUE(tabTo("start"));
    desktop::key("space");
    ASSERT_TRUE(desktop::waitUntil([this] { return !starts.empty(); }));
    EXPECT_EQ(starts.front().settings.test2D, 0);
    EXPECT_TRUE(starts.front().batch);
    EXPECT_TRUE(starts.front().externalWave);
}

TEST_F(BenchOnDesktop, BoxesAndStartAnswerThePointer) {
    shell::MainWindow& w = show();
    ASSERT_TRUE(w.control(Control::Test2D).checked);
    desktop::click(onScreen(Control::Test2D));
    EXPECT_FALSE(w.control(Control::Test2D).checked);
    desktop::click(onScreen(Control::Batch));
    EXPECT_TRUE(w.control(Control::Batch).checked);
    // The right button opens the window's menu and changes nothing.
    const desktop::WhenReady closeMenu([] { return QApplication::activePopupWidget() != nullptr; },
                                       [] { desktop::key("Escape"); });
    desktop::click(onScreen(Control::Batch), 3);
    EXPECT_TRUE(desktop::waitUntil(
        [&closeMenu] { return closeMenu.done() && QApplication::activePopupWidget() == nullptr; }));
    EXPECT_TRUE(w.control(Control::Batch).checked);

    desktop::click(onScreen(Control::Start));
    ASSERT_TRUE(desktop::waitUntil([this] { return !starts.empty(); }));
    EXPECT_EQ(starts.front().settings.test2D, 0);
    EXPECT_TRUE(starts.front().batch);
}

TEST_F(BenchOnDesktop, F1ShowsTheAboutBoxAndAltXCloses) {
    shell::MainWindow& w = show();
    desktop::key("F1");
    EXPECT_TRUE(desktop::waitUntil([this] { return dialogs.aboutBoxes == 1; }));
    desktop::click(onScreen(Control::About));
    EXPECT_TRUE(desktop::waitUntil([this] { return dialogs.aboutBoxes == 2; }));

    desktop::key("alt+x");
    EXPECT_TRUE(desktop::waitUntil([&w] { return !w.isVisible(); }));
    EXPECT_TRUE(starts.empty());
}

}  // namespace
}  // namespace loadprobe::testing

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
