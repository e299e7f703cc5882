#include "shell/SkinFocus.h"

#include <QKeyEvent>

namespace loadprobe::shell {

SkinFocus::SkinFocus(QWidget& owner, QRect place, std::function<void()> press,
                     std::function<void()> focusChanged)
    : QWidget(&owner), press_(std::move(press)), focusChanged_(std::move(focusChanged)) {
    setGeometry(place);
    // Only the keyboard brings the focus here; a click belongs to the window's own hit test.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Draws nothing: the window's picture shows through.
    setAttribute(Qt::WA_NoSystemBackground);
}

void SkinFocus::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Space || event->modifiers() != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    // A held Space presses once, like a held mouse button.
    if (!event->isAutoRepeat()) press_();
    event->accept();
}

void SkinFocus::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    focusChanged_();
}

void SkinFocus::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    focusChanged_();
}

}  // namespace loadprobe::shell
