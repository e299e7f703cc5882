#pragma once

// Readings for the shares beside each set, set by a test between marks: the wall clock, the
// benchmark's time and the server's, each in nanoseconds.

#include <cstdint>
#include <optional>
#include <string>

#include "cli/SetShares.h"

namespace loadprobe::testing {

struct ScriptedShareReadings {
    uint64_t wallNs = 0;
    std::optional<uint64_t> ownNs = 0;
    std::optional<uint64_t> serverNs = 0;
    std::string serverWhy;

    // Readings that read these fields as they are at each mark; withServer false gives none.
    cli::SetShares::Readings readings(uint32_t processors, bool withServer = true) {
        cli::SetShares::Readings r{
            [this] { return wallNs; }, [this] { return ownNs; }, {}, processors};
        if (withServer) {
            r.serverNs = [this] { return platform::ProcessTimes{serverNs, serverWhy}; };
        }
        return r;
    }
};

}  // namespace loadprobe::testing
