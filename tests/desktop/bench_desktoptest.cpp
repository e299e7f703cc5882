// The benchmark's window on a real X server under a window manager, driven by real pointer and
// key input: the skinned boxes and buttons answer the pointer where they are drawn, and the
// keyboard shortcuts reach the window through the window manager.

#include <gtest/gtest.h>

#include <QApplication>
#include <clocale>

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
};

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
