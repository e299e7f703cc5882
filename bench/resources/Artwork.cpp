/*
 * Builds Qt resource paths by appending a decimal id: bitmapPath(701) gives ":/bitmaps/701".
 */
#include "resources/Artwork.h"

namespace loadprobe::resources {

QString bitmapRoot() {
    return QStringLiteral(":/bitmaps/");
}

QString bitmapPath(int id) {
    return bitmapRoot() + QString::number(id);
}

QString iconPath(int id) {
    return QStringLiteral(":/icons/%1").arg(id);
}

}  // namespace loadprobe::resources
