/*
 * Resolves a --device name in two rounds, exact names before beginnings, and returns either the
 * single matching index or the indexes to list as candidates.
 */
#include "cli/DeviceChoice.h"

namespace loadprobe::cli {

namespace {

// An empty start would match every text; chooseDevice only calls it with a non-empty name.
bool begins(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

template <typename Matches>
std::vector<int32_t> matching(const sound::DeviceList& list, Matches matches) {
    std::vector<int32_t> found;
    for (int32_t i = 0; i < list.count; ++i) {
        if (matches(*list.find(i))) found.push_back(i);
    }
    return found;
}

}  // namespace

DeviceChoice chooseDevice(const sound::DeviceList& list, const std::string& name) {
    std::vector<int32_t> found;
    if (!name.empty()) {
        found = matching(list, [&name](const sound::DeviceInfo& d) {
            return d.description == name || d.displayName == name;
        });
    }
    // The prefix round runs only when the exact round found nothing, so one exact match wins even
    // if the name also begins other devices.
    if (found.empty() && !name.empty()) {
        found = matching(list, [&name](const sound::DeviceInfo& d) {
            return begins(d.description, name) || begins(d.displayName, name);
        });
    }
    if (found.size() == 1) return {found.front(), false, {}};
    if (!found.empty()) return {-1, true, std::move(found)};
    // No match, or an empty name, gives ambiguous false and every index as candidates.
    return {-1, false, matching(list, [](const sound::DeviceInfo&) { return true; })};
}

}  // namespace loadprobe::cli
