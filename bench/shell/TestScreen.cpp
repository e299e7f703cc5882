#include "shell/TestScreen.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include "shell/Texts.h"

namespace loadprobe::shell {

namespace {

constexpr QSize kSurfaceSize{640, 480};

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
    QCursor::setPos(screen, screen->geometry().topLeft());
    window_->repaint();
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
