#pragma once

// Where progress lines go: the run log, and other plain text files written line by line.
// Implemented by the engine's BenchLog; the sound and signal layers only see this.

#include <string>

namespace loadprobe::platform {

class TextLog {
public:
    virtual ~TextLog() = default;

    // Appends text (nothing when null or empty); only a final line feed becomes CR LF.
    virtual void logLine(const char* text) = 0;
    void logLine(const std::string& text) { logLine(text.c_str()); }
    // The same on the named file.
    virtual void appendLine(const std::string& file, const char* text) = 0;
    virtual void deleteFile(const std::string& file) = 0;
};

}  // namespace loadprobe::platform
