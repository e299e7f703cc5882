#pragma once

// A skinned control's place in the keyboard's focus chain: an invisible child over the
// control's hit area that the pointer passes through. Tab reaches it and Space uses the control,
// while the mouse keeps talking to the window exactly as before.

#include <QRect>
#include <QWidget>
#include <functional>

namespace loadprobe::shell {

class SkinFocus final : public QWidget {
public:
    // press: what Space does; focusChanged: the focus came or went (the mark is redrawn).
    SkinFocus(QWidget& owner, QRect place, std::function<void()> press,
              std::function<void()> focusChanged);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::function<void()> press_;
    std::function<void()> focusChanged_;
};

}  // namespace loadprobe::shell
