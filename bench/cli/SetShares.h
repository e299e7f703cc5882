#pragma once

// The share of the processors that this process and the sound server's processes used while
// each set of a run was measured: their processor time from the set's first sample to its
// last, over that wall time times the processors, in percent. This process's share leaves out
// the idle counter threads, whose time is the idle time the load is measured from.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/TestMode.h"
#include "platform/ProcessTimes.h"
#include "platform/ServerProcesses.h"

namespace loadprobe::cli {

// Where the readings come from. Without a clock, no share is measured; without a search, no
// server is looked for.
struct ShareSources {
    std::function<uint64_t()> wallNs;     // a steady clock
    std::function<uint64_t()> processNs;  // this process's processor time, every thread
    std::function<platform::ServerSearch()> serverSearch;

    // The system's clock, this process's time and the server of this process's environment.
    static ShareSources ofThisSystem();
};

class SetShares {
public:
    // What one mark reads.
    struct Readings {
        std::function<uint64_t()> wallNs;
        std::function<std::optional<uint64_t>()> ownNs;  // nothing: cannot be read
        // Empty when there is no server to measure (the software renderer, or none found).
        std::function<platform::ProcessTimes()> serverNs;
        uint32_t processors = 1;
    };

    explicit SetShares(Readings readings);

    // After each sample of a set measured in mode; the first (taken == 1) starts the set anew.
    void mark(engine::TestMode mode, size_t taken);
    // The two columns of the set last measured in mode, each after a tab: the share in percent
    // with two decimals, or "-" where it was not measured.
    std::string columns(engine::TestMode mode) const;
    // The first reason a reading of the server's time failed; empty while none did.
    const std::string& serverFailure() const { return serverFailure_; }

private:
    struct Mark {
        uint64_t wallNs = 0;
        std::optional<uint64_t> ownNs;
        std::optional<uint64_t> serverNs;
    };

    Mark read();
    std::string share(std::optional<uint64_t> Mark::*time, engine::TestMode mode) const;

    Readings readings_;
    std::array<std::optional<Mark>, engine::kTestModeCount> first_;
    std::array<std::optional<Mark>, engine::kTestModeCount> last_;
    std::string serverFailure_;
};

}  // namespace loadprobe::cli
