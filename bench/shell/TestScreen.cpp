#include "shell/TestScreen.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QWindow>
#include <iostream>

#include "shell/Texts.h"

namespace loadprobe::shell {

namespace {

constexpr QSize kSurfaceSize{640, 480};
// How long the window manager may take to map and expose the full-screen window.
constexpr int kExposeWaitMs = 5000;

// Runs the window's events, but no input, until the window manager has exposed the window.
// Drawn before that, the picture would go nowhere, and the run that follows holds the thread:
// the expose would never be answered and the display would keep the main window.
bool waitUntilExposed(QWidget& window, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (window.windowHandle() != nullptr && window.windowHandle()->isExposed()) return true;
        if (deadline.hasExpired()) return false;
        QThread::msleep(5);
    }
}

}  // namespace

TestScreenWindow::TestScreenWindow(QWidget& owner, const QImage& picture)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      surface_(picture.copy(QRect(QPoint(0, 0), kSurfaceSize))) {
    // Owned by the main window for the window manager only: this object's life is the test
    // screen's, not the main window's.
    winId();
    if (owner.windowHandle()) windowHandle()->setTransientParent(owner.windowHandle());
    setObjectName(text::kTestScreenClass);
    setWindowTitle(text::kTestScreenTitle);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

void TestScreenWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (surface_.isNull()) return;
    // As large as the screen allows, with its shape kept.
    QSize shown = kSurfaceSize.scaled(size(), Qt::KeepAspectRatio);
    QRect target(QPoint(0, 0), shown);
    target.moveCenter(rect().center());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, surface_);
}

void TestScreenWindow::keyPressEvent(QKeyEvent* event) {
    event->accept();
}

void TestScreenWindow::keyReleaseEvent(QKeyEvent* event) {
    event->accept();
}

TestScreen::TestScreen(ScreenSource screen) : screen_(std::move(screen)) {
    if (!screen_) screen_ = [] { return QGuiApplication::primaryScreen(); };
}

TestScreen::~TestScreen() {
    undo();
}

bool TestScreen::enter(QWidget& mainWindow, const QImage& picture) {
    undo();
    window_ = std::make_unique<TestScreenWindow>(mainWindow, picture);
    QScreen* screen = screen_();
    if (screen == nullptr || screen->geometry().isEmpty()) {
        undo();
        return false;
    }
    QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    cursorHidden_ = true;
    window_->setGeometry(screen->geometry());
    window_->showFullScreen();
    window_->raise();
    window_->activateWindow();
    if (!window_->isVisible()) {
        undo();
        return false;
    }
    if (!waitUntilExposed(*window_, kExposeWaitMs)) {
        std::cerr << text::kTestScreenNotShown << '\n';
        undo();
        return false;
    }
    QCursor::setPos(screen, screen->geometry().topLeft());
    window_->repaint();
    // The picture reaches the display before the run takes the thread.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return true;
}

void TestScreen::leave(QWidget& mainWindow) {
    undo();
    mainWindow.showNormal();
    mainWindow.raise();
    mainWindow.activateWindow();
}

void TestScreen::undo() {
    if (cursorHidden_) {
        QGuiApplication::restoreOverrideCursor();
        cursorHidden_ = false;
    }
    if (window_) {
        window_->hide();
        window_.reset();
    }
}

}  // namespace loadprobe::shell
