#pragma once

// "reading 120/1000" on a terminal while many files are read, redrawn in place and wiped
// before any other line is written there. A quick run shows nothing, and neither does a
// standard error that is not a terminal (a log must not fill with carriage returns).

#include <chrono>
#include <cstddef>
#include <functional>
#include <iosfwd>

namespace loadscope::compare {

inline constexpr const char* kReading = "reading ";

class Progress {
public:
    using Clock = std::chrono::steady_clock;

    Progress(std::ostream& err, bool shown, std::size_t total,
             std::function<Clock::time_point()> now = Clock::now);
    ~Progress() { clear(); }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // Reading file number `number` (from 1) now.
    void reading(std::size_t number);
    // Wipes the line, if one is shown, so that the next text starts on a clean line.
    void clear();

private:
    std::ostream& err_;
    bool shown_;
    std::size_t total_;
    std::function<Clock::time_point()> now_;
    Clock::time_point nextDraw_;
    bool drawn_ = false;
};

}  // namespace loadscope::compare
