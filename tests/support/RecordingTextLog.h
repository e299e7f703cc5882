#pragma once

// A text log that keeps what it is given, text for text, for tests of the layers below the
// engine (which must not need the engine's run log to be tested).

#include <map>
#include <string>
#include <vector>

#include "platform/TextLog.h"

namespace loadprobe::testing {

class RecordingTextLog : public platform::TextLog {
public:
    std::vector<std::string> lines;               // logLine texts, one entry per call
    std::map<std::string, std::string> appended;  // appendLine texts by file, joined
    std::vector<std::string> deleted;             // deleteFile names, in order

    using TextLog::logLine;
    void logLine(const char* text) override {
        if (text != nullptr && *text != '\0') lines.emplace_back(text);
    }
    void appendLine(const std::string& file, const char* text) override {
        if (text != nullptr) appended[file] += text;
    }
    void deleteFile(const std::string& file) override { deleted.push_back(file); }

    // Everything logLine was given, joined: the run log's text before line ends become CR LF.
    std::string text() const {
        std::string all;
        for (const auto& line : lines) all += line;
        return all;
    }
};

}  // namespace loadprobe::testing
