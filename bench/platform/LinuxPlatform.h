#pragma once

// The platform services on a real Linux machine.

#include <map>
#include <string>

#include "platform/Platform.h"

namespace loadprobe::platform {

class LinuxPlatform final : public Platform {
public:
    uint32_t tickCount() override;
    uint64_t perfCounter() override;
    uint64_t perfFrequency() override;
    void sleep(uint32_t ms) override;
    // Linux timers need no resolution request; kept so callers stay balanced.
    void timeBeginPeriod(uint32_t) override {}
    void timeEndPeriod(uint32_t) override {}
    LocalTime localTime() override;

    bool hasCpuid() override;
    CpuidRegs cpuid(uint32_t leaf) override;
    bool hasStampCounter() override;
    uint64_t serialisedStamp() override;
    uint32_t processorCount() override;

    // Linux schedules threads, not processes: the priority class is the calling thread's own,
    // combined with that thread's own priority; no thread's request moves another thread.
    // Both getters answer what the calling thread last requested, not what the system granted.
    void setProcessPriority(PriorityClass cls) override;
    PriorityClass processPriority() override;
    void setThreadPriority(ThreadPriority prio) override;
    ThreadPriority threadPriority() override;

    std::vector<int> threadAffinity() override;
    bool setThreadAffinity(std::span<const int> processors) override;

    std::optional<ThreadClock> threadClock(std::thread& thread) override;
    bool readThreadClock(ThreadClock clock, uint64_t& ns) override;

    int appendToFile(const std::string& path, std::span<const std::string_view> pieces) override;
    int writeFile(const std::string& path, std::string_view bytes) override;
    int removeFile(const std::string& path) override;
    int removeName(const std::string& path) override;
    int holdFolder(const std::string& folder) override;
    std::optional<FolderHolder> folderHolder(const std::string& folder) override;
    std::string errorText(int error) override;
    uint64_t availableMemory() override;

    LinuxPlatform() = default;
    // Lets go of the held folders.
    ~LinuxPlatform() override;
    LinuxPlatform(const LinuxPlatform&) = delete;
    LinuxPlatform& operator=(const LinuxPlatform&) = delete;

private:
    // Open descriptors of the held folders, by absolute path; each carries an exclusive flock.
    std::map<std::string, int> heldFolders_;
};

}  // namespace loadprobe::platform
