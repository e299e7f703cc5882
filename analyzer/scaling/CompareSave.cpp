/*
 * Writes bytes through the platform's whole-file write and encodes pictures as PNG in memory.
 */
#include "scaling/CompareSave.h"

#include <QBuffer>
#include <string_view>

#include "platform/FileWrites.h"

namespace loadscope::ui {

std::optional<std::string> saveWhole(const std::string& path, const QByteArray& bytes) {
    const std::string_view whole(bytes.constData(), static_cast<size_t>(bytes.size()));
    // A non-zero code is turned into the system's wording of it; zero means the write succeeded.
    if (const int error = loadprobe::platform::writeWhole(path, whole); error != 0) {
        return loadprobe::platform::writeErrorText(error);
    }
    return std::nullopt;
}

QByteArray pngBytes(const QImage& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG")) return {};
    return bytes;
}

}  // namespace loadscope::ui
