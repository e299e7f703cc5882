#include "resources/Artwork.h"

namespace lp::artwork {

QString bitmapPath(int id) {
    return QStringLiteral(":/bitmaps/%1").arg(id);
}

QString iconPath(int id) {
    return QStringLiteral(":/icons/%1").arg(id);
}

}  // namespace lp::artwork
