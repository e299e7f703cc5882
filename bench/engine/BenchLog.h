#pragma once

// The run log and the other plain text files the benchmark appends to. Every call opens,
// appends and closes, so each line has reached the system when the call returns. Failures
// are silent: the text is lost and the caller goes on.

#include <string>

#include "engine/Texts.h"
#include "platform/Platform.h"
#include "platform/TextLog.h"

namespace loadprobe::engine {

class BenchLog final : public platform::TextLog {
public:
    explicit BenchLog(platform::Platform& platform, std::string path = text::kRunLogName);

    void deleteLog();
    using TextLog::logLine;
    void logLine(const char* text) override;
    void appendLine(const std::string& file, const char* text) override;
    void deleteFile(const std::string& file) override;

    const std::string& path() const { return path_; }

private:
    platform::Platform& platform_;
    std::string path_;
};

}  // namespace loadprobe::engine
