/*
 * Loads window pictures as 32-bit RGB and reports each failed load in a box.
 */
#include "shell/SkinBitmap.h"

#include "shell/ShellDialogs.h"
#include "shell/Texts.h"

namespace loadprobe::shell {

QImage loadBitmap(const QString& root, int id) {
    // The id's digits are appended to root directly, with no separator added.
    QImage image(root + QString::number(id));
    if (image.isNull()) return image;
    return image.convertToFormat(QImage::Format_RGB32);
}

SkinBitmap::SkinBitmap(const QString& root, int id, ShellDialogs& dialogs)
    : image_(loadBitmap(root, id)) {
    if (!loaded()) {
        dialogs.messageBox(nullptr, text::kResourceError, text::kResourceErrorTitle,
                           platform::MessageIcon::None);
    }
}

}  // namespace loadprobe::shell
