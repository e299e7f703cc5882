#pragma once

// Input as a user gives it: pointer moves, clicks, drags and keys sent to the X server (XTest,
// through xdotool), so they reach the window through the window manager and Qt's own event
// handling, like a person's. Positions are global screen coordinates.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QScreen>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <functional>

namespace desktop {

// Runs the event loop until `done` holds or `timeoutMs` passes; true when it held.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QTest::qWait(20);
    }
    return true;
}

// Does `action` once, as soon as `ready` holds, from the event loop: for a menu or dialog whose
// own event loop keeps the caller's input from returning until it closes.
class WhenReady {
public:
    WhenReady(std::function<bool()> ready, std::function<void()> action)
        : ready_(std::move(ready)), action_(std::move(action)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (done_ || !ready_()) return;
            done_ = true;
            action_();
        });
        timer_.start(50);
    }
    bool done() const { return done_; }

private:
    std::function<bool()> ready_;
    std::function<void()> action_;
    bool done_ = false;
    QTimer timer_;
};

// Runs the event loop for `ms`: animations play, repaints happen.
inline void settle(int ms) {
    QTest::qWait(ms);
}

inline void xdotool(const QStringList& args) {
    QProcess process;
    process.start("xdotool", args);
    const bool finished = process.waitForFinished(10'000);
    EXPECT_TRUE(finished && process.exitCode() == 0)
        << "xdotool " << args.join(' ').toStdString() << ": "
        << process.readAllStandardError().toStdString();
    // Let the window take what the server delivered.
    settle(50);
}

// Waits until the pointer is there. It first goes one pixel beside the point: xdotool waits
// for a move, which never comes when the pointer is already there.
inline QStringList moveTo(QPoint at) {
    const QPoint beside = at + QPoint(1, 1);
    return {"mousemove", QString::number(beside.x()), QString::number(beside.y()), "mousemove",
            "--sync",    QString::number(at.x()),     QString::number(at.y())};
}

inline void click(QPoint at, int button = 1) {
    xdotool(moveTo(at) + QStringList{"click", QString::number(button)});
}

// Press at `from`, move to `to` in steps (a rubber band follows the moves), release there.
inline void drag(QPoint from, QPoint to, int button = 1) {
    const QString b = QString::number(button);
    xdotool(moveTo(from) + QStringList{"mousedown", b});
    constexpr int kSteps = 8;
    for (int i = 1; i <= kSteps; ++i) xdotool(moveTo(from + (to - from) * i / kSteps));
    xdotool(QStringList{"mouseup", b});
}

// Keys by their X names: "Right", "Return", "alt+x", "F1".
inline void key(const QString& keys) {
    xdotool({"key", "--clearmodifiers", keys});
}

inline void type(const QString& text) {
    xdotool({"type", "--delay", "5", text});
}

// Types `text` into the focused field `field` and waits until the field holds exactly that:
// on a busy machine a key can reach the field before it has the focus, or not at all. A
// field that ends up holding anything else is emptied (Ctrl+A, BackSpace) and typed again.
// True once it holds the text.
inline bool typeInto(const QLineEdit& field, const QString& text) {
    constexpr int kAttempts = 3;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (attempt > 0) xdotool({"key", "--clearmodifiers", "ctrl+a", "BackSpace"});
        type(text);
        if (waitUntil([&field, &text] { return field.text() == text; }, 2000)) return true;
    }
    return false;
}

// The name field of the file dialog that is open now, or nothing.
inline QLineEdit* fileDialogNameField() {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    return dialog != nullptr ? dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
}

// Types the path into the name field of the open file dialog, checked, then Enter.
inline void answerFileDialog(const QString& path) {
    QLineEdit* field = fileDialogNameField();
    if (field != nullptr) {
        EXPECT_TRUE(typeInto(*field, path))
            << "the dialog's name field holds " << field->text().toStdString();
    } else {
        ADD_FAILURE() << "no name field in the open file dialog";
        type(path);
    }
    key("Return");
}

// What the X server shows in `area` of the screen: the pixels a user sees.
inline QImage screenPixels(const QRect& area) {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

inline int countPixels(const QImage& image, QRgb colour) {
    int count = 0;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        for (int x = 0; x < rgb.width(); ++x) {
            if ((rgb.pixel(x, y) & 0xffffff) == (colour & 0xffffff)) ++count;
        }
    }
    return count;
}

}  // namespace desktop
