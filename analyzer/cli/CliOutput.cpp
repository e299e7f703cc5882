#include "CliOutput.h"

#include <QByteArray>
#include <cerrno>
#include <cstring>
#include <ostream>

#include "CliTexts.h"
#include "platform/Terminal.h"
#include "scaling/CompareSave.h"

namespace loadscope::cli {

int usageError(std::ostream& err, const std::string& reason) {
    err << kProgram << loadprobe::platform::escapeControls(reason) << '\n';
    return kUsageError;
}

int failure(std::ostream& err, const std::string& reason) {
    err << kProgram << loadprobe::platform::escapeControls(reason) << '\n';
    return kFailed;
}

bool delivered(std::ostream& out, std::ostream& err) {
    out.flush();
    if (out) return true;
    const int cause = errno;  // of the write that failed: the stream makes no calls once bad
    failure(err, cause == 0 ? kCannotWriteOutput
                            : std::string(kCannotWriteOutput) + ": " + std::strerror(cause));
    return false;
}

std::optional<std::string> savePicture(const QImage& picture, const std::string& file) {
    // Encoded in memory first: a failed write is then ours to report, once, and the encoder
    // never prints its own complaint about it.
    const QByteArray bytes = ui::pngBytes(picture);
    if (bytes.isEmpty()) return kCannotEncodePlot;
    return ui::saveWhole(file, bytes);
}

}  // namespace loadscope::cli
