#pragma once

// A button or check box drawn from pictures over the window's background: it keeps the piece
// of background it covers, so a highlight never has to read the window.

#include <QImage>
#include <QPoint>
#include <QRect>

namespace loadprobe::shell {

inline constexpr int kRestLevel = 128;
inline constexpr int kHoverLevel = 255;

// Copies the area of src (all of it when the area is empty) to dst at (x, y) pixel for pixel,
// clipped to both images; no blending. Both images are 32-bit.
void copyPixels(QImage& dst, int x, int y, const QImage& src, QRect area = {});

// One channel of the highlight: background and face weighed by level, over 256.
constexpr int blendChannel(int background, int face, int level) {
    return (background * (255 - level) + face * level) >> 8;
}

class SkinControl {
public:
    // Saves the part of background under rect; a null background saves black.
    SkinControl(QRect rect, const QImage& background);

    // A click at point: toggles when the control is enabled and the point lies strictly
    // inside (the left and top edges belong to nothing).
    bool hitToggle(QPoint point);
    bool strictlyContains(QPoint point) const;

    // The face over the saved background at the current level, into target at the control.
    void drawButton(QImage& target, const QImage& face);
    // The picture for the state, unblended.
    void drawCheckBox(QImage& target, const QImage& checkedPicture, const QImage& uncheckedPicture,
                      const QImage& disabledPicture) const;

    QRect rect() const { return rect_; }
    const QImage& composed() const { return composed_; }

    bool checked = false;
    bool disabled = false;
    int blendLevel = kRestLevel;

private:
    QRect rect_;
    QImage background_;
    QImage face_;
    QImage composed_;
};

}  // namespace loadprobe::shell
