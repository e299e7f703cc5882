#pragma once

// The outputs of loadscope-cli that can fail: standard output and the pictures.

#include <QImage>
#include <iosfwd>
#include <optional>
#include <string>

namespace loadscope::cli {

enum Status { kFilled = 0, kFailed = 1, kUsageError = 2 };

// The reason on standard error after the program's name, its control characters escaped
// (platform/Terminal.h); returns the status.
int usageError(std::ostream& err, const std::string& reason);
int failure(std::ostream& err, const std::string& reason);

// Whether everything written to standard output reached it; says why not when it did not. A
// full disk or a closed pipe must not pass for a table printed.
bool delivered(std::ostream& out, std::ostream& err);

// The picture appears under its name whole or not at all: it is written beside it and takes
// the name only once complete. Returns why it failed, if it did.
std::optional<std::string> savePicture(const QImage& picture, const std::string& file);

}  // namespace loadscope::cli
