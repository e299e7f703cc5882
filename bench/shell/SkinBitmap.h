#pragma once

// One of the window's pictures, loaded from the program's resources by its id.

#include <QImage>
#include <QString>

namespace loadprobe::shell {

class ShellDialogs;

// Ids of the pictures the window draws with.
enum BitmapId : int {
    kBackgroundBitmap = 701,
    kTestPictureBitmap = 702,
    kStartBitmap = 703,
    kCheckedBitmap = 704,
    kUncheckedBitmap = 705,
    kSaveLogBitmap = 706,
    kDisabledBitmap = 707,
    kAboutButtonBitmap = 708,
    kAboutPictureBitmap = 800,
};

// The picture named id under root, as 32-bit pixels; a null image when it cannot be loaded.
QImage loadBitmap(const QString& root, int id);

class SkinBitmap {
public:
    // A picture that cannot be loaded is reported in a box of its own, and the window goes on
    // without it (drawing with it draws nothing).
    SkinBitmap(const QString& root, int id, ShellDialogs& dialogs);

    const QImage& image() const { return image_; }
    bool loaded() const { return !image_.isNull(); }

private:
    QImage image_;
};

}  // namespace loadprobe::shell
