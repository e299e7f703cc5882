/*
 * Draws skinned buttons and check boxes by raw 32-bit pixel copies. Each control saves the
 * background patch under it when built; drawButton blends a face picture with that patch at
 * blendLevel into composed_ and copies it to the target, while drawCheckBox copies one of three
 * pictures unblended.
 */
#include "shell/SkinControl.h"

#include <algorithm>
#include <cstring>

namespace loadprobe::shell {

namespace {

QImage blackImage(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(0);
    return image;
}

}  // namespace

void copyPixels(QImage& dst, int x, int y, const QImage& src, QRect area) {
    if (src.isNull() || dst.isNull()) return;
    const QRect from = area.isEmpty() ? src.rect() : area;
    const QPoint shift(x - from.left(), y - from.top());  // from a source pixel to its target
    // E.g. x=10, y=5, a 20x10 source and an empty area: shift is (10,5), to is (10,5)-(29,14)
    // clipped to dst, and target row r reads source row r-5 from column to.left()-10.
    const QRect to = from.intersected(src.rect()).translated(shift).intersected(dst.rect());
    if (to.isEmpty()) return;
    const auto bytes = static_cast<size_t>(to.width()) * sizeof(uint32_t);
    for (int row = to.top(); row <= to.bottom(); ++row) {
        const auto* in = reinterpret_cast<const uint32_t*>(src.constScanLine(row - shift.y()));
        auto* out = reinterpret_cast<uint32_t*>(dst.scanLine(row));
        std::memcpy(out + to.left(), in + (to.left() - shift.x()), bytes);
    }
}

SkinControl::SkinControl(QRect rect, const QImage& background)
    : rect_(rect),
      background_(blackImage(rect.size())),
      face_(blackImage(rect.size())),
      composed_(blackImage(rect.size())) {
    // The negative offset moves the background pixel at the control's corner to (0,0); with a null
    // background copyPixels returns and the patch stays black.
    copyPixels(background_, -rect.x(), -rect.y(), background);
}

bool SkinControl::strictlyContains(QPoint p) const {
    const int right = rect_.x() + rect_.width();
    const int bottom = rect_.y() + rect_.height();
    // right and bottom here are one past QRect::right() and bottom(), so for rect (10,10,20,20)
    // only x and y from 11 to 29 count.
    return rect_.x() < p.x() && p.x() < right && rect_.y() < p.y() && p.y() < bottom;
}

bool SkinControl::hitToggle(QPoint point) {
    if (disabled || !strictlyContains(point)) return false;
    checked = !checked;
    return true;
}

void SkinControl::drawButton(QImage& target, const QImage& face) {
    // A face smaller than the control overwrites only face_'s top-left part; the rest keeps what
    // an earlier face left there.
    copyPixels(face_, 0, 0, face);
    const int level = std::clamp(blendLevel, 0, 255);
    for (int row = 0; row < composed_.height(); ++row) {
        const auto* bg = reinterpret_cast<const uint32_t*>(background_.constScanLine(row));
        const auto* fg = reinterpret_cast<const uint32_t*>(face_.constScanLine(row));
        auto* out = reinterpret_cast<uint32_t*>(composed_.scanLine(row));
        for (int col = 0; col < composed_.width(); ++col) {
            uint32_t pixel = 0;  // the fourth byte stays 0
            for (int shift : {0, 8, 16}) {
                const int b = static_cast<int>((bg[col] >> shift) & 0xff);
                const int f = static_cast<int>((fg[col] >> shift) & 0xff);
                // E.g. background 100 and face 200: level 128 gives (100*127+200*128)>>8 = 149,
                // level 255 gives 199.
                pixel |= static_cast<uint32_t>(blendChannel(b, f, level)) << shift;
            }
            out[col] = pixel;
        }
    }
    copyPixels(target, rect_.x(), rect_.y(), composed_);
}

void SkinControl::drawCheckBox(QImage& target, const QImage& checkedPicture,
                               const QImage& uncheckedPicture,
                               const QImage& disabledPicture) const {
    const QImage& picture = disabled  ? disabledPicture
                            : checked ? checkedPicture
                                      : uncheckedPicture;
    copyPixels(target, rect_.x(), rect_.y(), picture);
}

}  // namespace loadprobe::shell
