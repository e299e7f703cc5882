#include "shell/TextFont.h"

#include <QFontMetrics>

namespace loadprobe::shell {

namespace {

// Debian's fonts-liberation carries a face with the classic sans-serif's metrics.
constexpr const char* kFamily = "Liberation Sans";
constexpr int kCellHeight = 15;
constexpr int kDialogPixels = 11;

QFont baseFont(int pixels) {
    QFont font(kFamily);
    font.setStyleHint(QFont::SansSerif, QFont::PreferAntialias);
    font.setWeight(QFont::Normal);
    font.setPixelSize(pixels);
    return font;
}

}  // namespace

QFont windowFont() {
    // The size is the cell's height, not the em's: take the largest em whose cell fits.
    for (int pixels = kCellHeight; pixels > 1; --pixels) {
        QFont font = baseFont(pixels);
        if (QFontMetrics(font).height() <= kCellHeight) return font;
    }
    return baseFont(kCellHeight);
}

QFont dialogFont() {
    return baseFont(kDialogPixels);
}

}  // namespace loadprobe::shell
