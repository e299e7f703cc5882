#pragma once

// The run log and the other plain text files the benchmark appends to. Every call opens,
// appends and closes, so each line has reached the system when the call returns. Failures
// are silent: the text is lost and the caller goes on.

#include <string>
#include <string_view>
#include <vector>

#include "engine/Texts.h"
#include "platform/Platform.h"
#include "platform/TextLog.h"

namespace loadprobe::engine {

// The bytes a text is stored as: only a final line feed becomes CR LF.
std::string storedText(std::string_view text);

class BenchLog final : public platform::TextLog {
public:
    explicit BenchLog(platform::Platform& platform, std::string path = text::kRunLogName);

    void deleteLog();
    using TextLog::logLine;
    void logLine(const char* text) override;
    void appendLine(const std::string& file, const char* text) override;
    void deleteFile(const std::string& file) override;

    // From now until begin(), the run log's lines are kept here instead of written: a command
    // that turns out to measure nothing leaves the previous run's log exactly as it was.
    void hold();
    // Replaces the previous run's log with the lines kept so far, and writes on from here.
    void begin();

    const std::string& path() const { return path_; }

private:
    platform::Platform& platform_;
    std::string path_;
    bool holding_ = false;
    std::vector<std::string> held_;
};

}  // namespace loadprobe::engine
