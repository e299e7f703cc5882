#pragma once

#include <QString>

// Where loadprobe's pictures are found among the Qt resources linked in by lp_resources: the
// window's bitmaps under their resource ids, the program icon under its id.
namespace loadprobe::resources {

inline constexpr int kProgramIcon = 124;

// ":/bitmaps/": a bitmap's path is this followed by its id.
QString bitmapRoot();

// ":/bitmaps/<id>", for the ids 701 to 708 and 800.
QString bitmapPath(int id);

// ":/icons/<id>"
QString iconPath(int id);

}  // namespace loadprobe::resources
