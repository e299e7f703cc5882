/*
 * Keeps, per mode, the Mark read at a set's first sample and the one read at its latest, in two
 * arrays indexed by the mode's enum value. columns() turns the difference between the two into
 * this process's and the server's share of the processors, and nothing is marked without a clock.
 */
#include "cli/SetShares.h"

#include <chrono>
#include <utility>

#include "platform/Format.h"

namespace loadprobe::cli {

namespace {

constexpr const char* kNotMeasured = "-";

size_t indexOf(engine::TestMode mode) {
    return static_cast<size_t>(mode);
}

}  // namespace

ShareSources ShareSources::ofThisSystem() {
    return {
        [] {
            // Nanoseconds of steady_clock since its epoch; only differences between two readings
            // are used.
            return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                             std::chrono::steady_clock::now().time_since_epoch())
                                             .count());
        },
        platform::ownProcessTimeNs, platform::ServerSearch::ofThisProcess};
}

SetShares::SetShares(Readings readings) : readings_(std::move(readings)) {}

SetShares::Mark SetShares::read() {
    Mark mark;
    if (readings_.wallNs) mark.wallNs = readings_.wallNs();
    if (readings_.ownNs) mark.ownNs = readings_.ownNs();
    if (readings_.serverNs) {
        platform::ProcessTimes server = readings_.serverNs();
        mark.serverNs = server.ns;
        if (!server.ns && serverFailure_.empty()) serverFailure_ = std::move(server.why);
    }
    return mark;
}

void SetShares::mark(engine::TestMode mode, size_t taken) {
    if (!readings_.wallNs) return;
    const size_t index = indexOf(mode);
    if (index >= first_.size()) return;
    const Mark mark = read();
    // A taken of 0 also starts the set anew; any later sample only moves last_.
    if (taken <= 1) first_[index] = mark;
    last_[index] = mark;
}

std::string SetShares::share(std::optional<uint64_t> Mark::*time, engine::TestMode mode) const {
    const size_t index = indexOf(mode);
    if (index >= first_.size() || !first_[index] || !last_[index]) return kNotMeasured;
    const Mark& first = *first_[index];
    const Mark& last = *last_[index];
    const std::optional<uint64_t> from = first.*time;
    const std::optional<uint64_t> to = last.*time;
    // A missing reading, a time that went backwards or no wall time passing leaves the column at
    // "-".
    if (!from || !to || *to < *from || last.wallNs <= first.wallNs) return kNotMeasured;
    // Example: 2 s of wall time on 4 processors is 8e9 ns, so 2e9 ns of processor time reads
    // "25.00"; a processors count of 0 counts as 1.
    const double wall = static_cast<double>(last.wallNs - first.wallNs) *
                        static_cast<double>(readings_.processors == 0 ? 1 : readings_.processors);
    return format("%.2f", 100.0 * static_cast<double>(*to - *from) / wall);
}

std::string SetShares::columns(engine::TestMode mode) const {
    return "\t" + share(&Mark::ownNs, mode) + "\t" + share(&Mark::serverNs, mode);
}

}  // namespace loadprobe::cli
