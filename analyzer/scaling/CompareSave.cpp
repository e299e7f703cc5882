#include "scaling/CompareSave.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>

namespace loadscope::ui {

std::optional<std::string> saveWhole(const std::string& path, const QByteArray& bytes) {
    QSaveFile file(QFile::decodeName(QByteArray::fromStdString(path)));
    if (!file.open(QIODevice::WriteOnly)) return file.errorString().toStdString();
    // commit() would flush what is still buffered without minding a failure, and rename a
    // cut-off file into place: the flush is checked first.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const std::string reason = file.errorString().toStdString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit()) return file.errorString().toStdString();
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
