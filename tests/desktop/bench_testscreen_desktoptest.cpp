// The test screen on a real X server under a window manager: every run started from the window
// shows it on the display, painted, before the first measurement.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <filesystem>

#include "RealInput.h"
#include "ShellFixture.h"

namespace loadprobe::testing {
namespace {

using shell::Control;

// Looks at the display when the meter starts counting, as the first measurement begins.
class ScreenWatchingCounter final : public FakeIdleCounter {
public:
    using FakeIdleCounter::FakeIdleCounter;

    std::vector<QImage> seen;

    bool startCounting() override {
        seen.push_back(desktop::screenPixels(QGuiApplication::primaryScreen()->geometry()));
        return FakeIdleCounter::startCounting();
    }
};

double share(const QImage& image, QRgb colour) {
    return static_cast<double>(desktop::countPixels(image, colour)) /
           (static_cast<double>(image.width()) * image.height());
}

class TestScreenOnDesktop : public ShellTest {
protected:
    shell::MainWindow& show() {
        auto counter = std::make_unique<ScreenWatchingCounter>(&platform);
        counter_ = counter.get();
        shell::ShellServices services{platform, sound, dialogs, {}, std::move(counter)};
        window = std::make_unique<shell::MainWindow>(std::move(services));
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EXPECT_TRUE(desktop::waitUntil([this] { return window->isActiveWindow(); }));
        return *window;
    }

    ScreenWatchingCounter* counter_ = nullptr;
};

TEST_F(TestScreenOnDesktop, EveryRunShowsTheTestScreenWhileItMeasures) {
    shell::MainWindow& w = show();
    desktop::click(w.mapToGlobal(w.control(Control::Test2D).rect().center()));  // one mode only
    ASSERT_FALSE(w.control(Control::Test2D).checked);

    constexpr int kRuns = 3;
    for (int run = 1; run <= kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        desktop::click(w.mapToGlobal(w.control(Control::Start).rect().center()));
        ASSERT_TRUE(desktop::waitUntil([this, run] {
            return counter_->seen.size() == static_cast<size_t>(run) && window->isActiveWindow();
        }));
        // Black, with the white text of the picture, over the whole display: where the main
        // window was, too (the desktop around it is black already).
        const QImage& screen = counter_->seen.back();
        const QRect mainWindow(w.mapToGlobal(QPoint(0, 0)), w.size());
        EXPECT_GT(share(screen.copy(mainWindow), 0x000000), 0.9);
        EXPECT_GT(share(screen, 0xffffff), 0.001);

        // Back on the desktop: the window says where the results went, and Start is not left
        // lit with the pointer parked elsewhere by the test screen.
        EXPECT_EQ(w.status().rfind("Saved VL3D_", 0), 0u) << w.status();
        EXPECT_EQ(w.control(Control::Start).blendLevel, shell::kRestLevel);
    }
    // Each run saved its results, and the window is back.
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.front().text;
}

}  // namespace
}  // namespace loadprobe::testing
