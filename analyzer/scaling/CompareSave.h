#pragma once

// Saving what the analyzer draws or lists (the comparison window, loadscope-cli), by the same
// rule as every file the benchmark writes: a file appears under its name whole or not at all,
// and a device or FIFO under the name is written into, never replaced.

#include <QByteArray>
#include <QImage>
#include <optional>
#include <string>

namespace loadscope::ui {

// Writes bytes beside path and gives them its name only once they all reached the disk. Returns
// why it failed, as the system words it, if it did; nothing is left behind then.
std::optional<std::string> saveWhole(const std::string& path, const QByteArray& bytes);

// The picture as PNG bytes; empty when it cannot be encoded.
QByteArray pngBytes(const QImage& picture);

}  // namespace loadscope::ui
