#pragma once

// How the scaling chart draws its lines, whether as series or beyond the legend's list.

#include <QColor>
#include <array>

namespace loadscope::ui {

// Colours that stay apart from each other on white, in the order lines take them.
inline const std::array<QColor, 12> kPalette = {
    QColor(31, 119, 180),  QColor(214, 39, 40), QColor(44, 160, 44),   QColor(255, 127, 14),
    QColor(148, 103, 189), QColor(140, 86, 75), QColor(227, 119, 194), QColor(23, 190, 207),
    QColor(188, 189, 34),  QColor(90, 90, 90),  QColor(0, 0, 128),     QColor(128, 128, 0)};

inline constexpr qreal kLineWidth = 2;
inline constexpr qreal kMarkerSize = 8;
inline constexpr qreal kBaselinePointSize = 3;

}  // namespace loadscope::ui
