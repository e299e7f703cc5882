#pragma once

// The screen shown while a run measures: one still picture over the whole display, the cursor
// hidden, keys ignored. The picture is a 640 x 480 surface scaled to the screen.

#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>

class QScreen;

namespace loadprobe::shell {

class TestScreenWindow final : public QWidget {
public:
    TestScreenWindow(QWidget& owner, const QImage& picture);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    QImage surface_;  // the picture's 640 x 480
};

class TestScreen {
public:
    using ScreenSource = std::function<QScreen*()>;

    // Without a source the primary screen is taken.
    explicit TestScreen(ScreenSource screen = {});
    ~TestScreen();
    TestScreen(const TestScreen&) = delete;
    TestScreen& operator=(const TestScreen&) = delete;

    // Covers the display with picture; false, with everything undone, when there is no screen
    // to take or the window cannot be shown.
    bool enter(QWidget& mainWindow, const QImage& picture);
    // Back to the desktop: cursor shown, the window gone, the main window restored.
    void leave(QWidget& mainWindow);

    bool active() const { return window_ != nullptr; }
    QWidget* window() const { return window_.get(); }

private:
    void undo();

    ScreenSource screen_;
    std::unique_ptr<TestScreenWindow> window_;
    bool cursorHidden_ = false;
};

}  // namespace loadprobe::shell
