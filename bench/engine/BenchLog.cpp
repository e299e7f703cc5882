#include "engine/BenchLog.h"

#include <array>
#include <utility>

namespace loadprobe::engine {

namespace {

// Only the final line feed becomes CR LF; line feeds inside a text stay as they are, and a
// text without one continues the current line. Lost text is not reported: the log must
// never stop the benchmark.
void appendText(platform::Platform& platform, const std::string& file, const char* text) {
    if (text == nullptr || *text == '\0') return;
    const std::string_view whole(text);
    if (whole.back() == '\n') {
        const std::array<std::string_view, 3> pieces = {whole.substr(0, whole.size() - 1), "\r",
                                                        "\n"};
        platform.appendToFile(file, pieces);
    } else {
        const std::array<std::string_view, 1> pieces = {whole};
        platform.appendToFile(file, pieces);
    }
}

}  // namespace

std::string storedText(std::string_view text) {
    std::string bytes(text);
    if (!bytes.empty() && bytes.back() == '\n') bytes.insert(bytes.size() - 1, 1, '\r');
    return bytes;
}

BenchLog::BenchLog(platform::Platform& platform, std::string path)
    : platform_(platform), path_(std::move(path)) {}

void BenchLog::deleteLog() {
    deleteFile(path_);
}

void BenchLog::logLine(const char* text) {
    if (holding_) {
        if (text != nullptr && *text != '\0') held_.emplace_back(text);
        return;
    }
    appendText(platform_, path_, text);
}

void BenchLog::appendLine(const std::string& file, const char* text) {
    appendText(platform_, file, text);
}

void BenchLog::deleteFile(const std::string& file) {
    // A missing file is the usual case, and any other failure only means the old lines stay. A
    // link under the name goes, and a regular file takes its place: what it named is untouched.
    platform_.removeName(file);
}

void BenchLog::hold() {
    holding_ = true;
}

void BenchLog::begin() {
    if (!std::exchange(holding_, false)) return;
    deleteLog();
    for (const std::string& line : std::exchange(held_, {})) logLine(line);
}

}  // namespace loadprobe::engine
