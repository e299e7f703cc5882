#pragma once

// The fonts the window draws its texts with.

#include <QFont>

namespace loadprobe::shell {

// A metric equivalent of the window's sans-serif face with a 15-pixel cell (ascent plus
// descent), normal weight, antialiased.
QFont windowFont();
// The about box's small dialog font.
QFont dialogFont();

}  // namespace loadprobe::shell
