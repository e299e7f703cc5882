/*
 * Serves clock readings from nowNs, handing out scripted values first when a test has queued any.
 * Each sleep is recorded and moves the clock forward. Priority changes are logged under a mutex,
 * since other threads may make them. File calls return an errno injected for their path, if there
 * is one, before they reach the real LinuxPlatform.
 */
#include "support/VirtualPlatform.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace loadprobe::testing {

uint32_t VirtualPlatform::tickCount() {
    // The cast to 32 bits wraps: a tickBase of 0xFFFFFFF0 with 32 ms elapsed reads 0x10.
    return static_cast<uint32_t>(tickBase + elapsedMs());
}

namespace {
// Returns false on an empty script, so the caller falls back to the clock.
bool takeScripted(std::deque<uint64_t>& script, uint64_t& value) {
    if (script.empty()) return false;
    value = script.front();
    script.pop_front();
    return true;
}
}  // namespace

uint64_t VirtualPlatform::perfCounter() {
    if (uint64_t v = 0; takeScripted(scriptedCounter, v)) return v;
    if (counterFrequency == 0) return 0;
    // The 128-bit product keeps nowNs times the frequency from overflowing before the division.
    return static_cast<uint64_t>(static_cast<unsigned __int128>(nowNs) * counterFrequency /
                                 1'000'000'000);
}

void VirtualPlatform::sleep(uint32_t ms) {
    sleeps.push_back(ms);
    // The clock moves before returning, so an override that checks elapsedMs() after calling this
    // sees the time the sleep ended.
    advanceMs(ms);
}

platform::CpuidRegs VirtualPlatform::cpuid(uint32_t leaf) {
    if (!cpuidPresent) throw platform::CpuFault("no CPUID");
    const auto found = cpuidLeaves.find(leaf);
    // An unknown leaf reads as all-zero registers rather than as a fault.
    return found == cpuidLeaves.end() ? platform::CpuidRegs{} : found->second;
}

uint64_t VirtualPlatform::serialisedStamp() {
    if (uint64_t v = 0; takeScripted(scriptedStamp, v)) return v;
    if (!stampCounter) return 0;
    // At the default 3 GHz, 10 s gives a product of 3e19, which is above 2^64, hence 128 bits; the
    // result is 3e10 ticks.
    return static_cast<uint64_t>(static_cast<unsigned __int128>(nowNs) * stampHz / 1'000'000'000);
}

void VirtualPlatform::setProcessPriority(platform::PriorityClass cls) {
    std::lock_guard lock(priorityMutex);
    priorityClass = cls;
    std::ostringstream out;
    out << "class 0x" << std::hex << static_cast<uint32_t>(cls);
    // The enum's value is written in hex, so a value of 0x80 logs "class 0x80".
    priorityChanges.push_back(out.str());
}

void VirtualPlatform::setThreadPriority(platform::ThreadPriority prio) {
    std::lock_guard lock(priorityMutex);
    priority = prio;
    priorityChanges.push_back("thread " + std::to_string(static_cast<int>(prio)));
}

bool VirtualPlatform::setThreadAffinity(std::span<const int> processors) {
    affinity.assign(processors.begin(), processors.end());
    return true;
}

std::optional<platform::ThreadClock> VirtualPlatform::threadClock(std::thread&) {
    if (!threadClocks) return std::nullopt;
    const auto id = static_cast<int64_t>(threadClocksGiven_++);
    // The vector grows zero-filled so that every handed-out id indexes it, and values a test has
    // already set are kept.
    if (threadTimesNs.size() < threadClocksGiven_) threadTimesNs.resize(threadClocksGiven_);
    return platform::ThreadClock{id};
}

bool VirtualPlatform::readThreadClock(platform::ThreadClock clock, uint64_t& ns) {
    const auto index = static_cast<size_t>(clock.id);
    // A negative id or one past the vector fails the read instead of indexing out of range.
    if (!threadClockReads || clock.id < 0 || index >= threadTimesNs.size()) return false;
    ns = threadTimesNs[index];
    return true;
}

int VirtualPlatform::appendToFile(const std::string& path,
                                  std::span<const std::string_view> pieces) {
    // An injected error is returned without touching the real file.
    if (const auto e = writeErrors.find(path); e != writeErrors.end()) return e->second;
    return files_.appendToFile(path, pieces);
}

int VirtualPlatform::writeFile(const std::string& path, std::string_view bytes) {
    if (const auto e = writeErrors.find(path); e != writeErrors.end()) return e->second;
    return files_.writeFile(path, bytes);
}

int VirtualPlatform::removeFile(const std::string& path) {
    if (const auto e = removeErrors.find(path); e != removeErrors.end()) return e->second;
    return files_.removeFile(path);
}

// The virtual file system has no links or devices: a name is the file.
int VirtualPlatform::removeName(const std::string& path) {
    return removeFile(path);
}

int VirtualPlatform::holdFolder(const std::string& folder) {
    if (const auto e = holdErrors.find(folder); e != holdErrors.end()) return e->second;
    return files_.holdFolder(folder);
}

std::optional<platform::FolderHolder> VirtualPlatform::folderHolder(const std::string& folder) {
    return files_.folderHolder(folder);
}

std::string VirtualPlatform::errorText(int error) {
    return std::strerror(error);
}

std::string readFile(const std::string& path) {
    // A file that cannot be opened yields an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool fileExists(const std::string& path) {
    return std::filesystem::exists(path);
}

}  // namespace loadprobe::testing
