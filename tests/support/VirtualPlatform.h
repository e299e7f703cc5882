#pragma once

// A platform on a virtual clock: time moves only when the code under test sleeps or a test
// advances it, so a two-minute run takes milliseconds. Files are real (in the working
// directory of the test, through the Linux platform's own file calls, so a real full or
// read-only file system fails them as it would the program), with failures that a test can
// inject per path.

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/LinuxPlatform.h"
#include "platform/Platform.h"

namespace loadprobe::testing {

class VirtualPlatform : public platform::Platform {
public:
    // Clock
    uint64_t nowNs = 0;
    uint32_t tickBase = 0;  // tickCount() = tickBase + elapsed ms, wrapping
    uint64_t counterFrequency = 1'000'000'000;
    uint64_t stampHz = 3'000'000'000;  // time-stamp ticks per second
    bool stampCounter = true;
    std::vector<uint32_t> sleeps;  // every sleep, in ms
    // Readings handed out before the clock is consulted, one per call.
    std::deque<uint64_t> scriptedCounter;
    std::deque<uint64_t> scriptedStamp;

    // Processor
    bool cpuidPresent = true;
    std::map<uint32_t, platform::CpuidRegs> cpuidLeaves;
    uint32_t processors = 2;
    uint64_t memoryAvailable = 0;  // unknown

    // Priorities, affinity and timer resolution, as last set, plus the history of changes
    platform::PriorityClass priorityClass = platform::PriorityClass::Normal;
    platform::ThreadPriority priority = platform::ThreadPriority::Normal;
    std::vector<std::string> priorityChanges;  // "class 0x80", "thread 2", ...
    std::vector<int> affinity = {0, 1};
    int timerPeriods = 0;  // timeBeginPeriod minus timeEndPeriod

    platform::LocalTime time{2003, 11, 2, 4, 15, 22, 30, 0};

    // Thread processor time. threadClock() hands out the clocks 0, 1, 2... in the order asked
    // (none while threadClocks is false); clock i reads threadTimesNs[i], which the test sets,
    // or fails while threadClockReads is false. Both are for the thread that runs the test.
    bool threadClocks = true;
    bool threadClockReads = true;
    std::vector<uint64_t> threadTimesNs;

    // Injected file failures: errno returned for that path
    std::map<std::string, int> removeErrors;
    std::map<std::string, int> writeErrors;
    std::map<std::string, int> holdErrors;  // by the folder as given to holdFolder

    // Priority changes may come from other threads (a worker sets its own at start).
    std::mutex priorityMutex;

    void advanceMs(uint64_t ms) { nowNs += ms * 1'000'000; }
    uint64_t elapsedMs() const { return nowNs / 1'000'000; }

    uint32_t tickCount() override;
    uint64_t perfCounter() override;
    uint64_t perfFrequency() override { return counterFrequency; }
    void sleep(uint32_t ms) override;
    void timeBeginPeriod(uint32_t) override { ++timerPeriods; }
    void timeEndPeriod(uint32_t) override { --timerPeriods; }
    platform::LocalTime localTime() override { return time; }

    bool hasCpuid() override { return cpuidPresent; }
    platform::CpuidRegs cpuid(uint32_t leaf) override;
    bool hasStampCounter() override { return stampCounter; }
    uint64_t serialisedStamp() override;
    uint32_t processorCount() override { return processors; }
    uint64_t availableMemory() override { return memoryAvailable; }

    void setProcessPriority(platform::PriorityClass cls) override;
    platform::PriorityClass processPriority() override { return priorityClass; }
    void setThreadPriority(platform::ThreadPriority prio) override;
    platform::ThreadPriority threadPriority() override { return priority; }

    std::vector<int> threadAffinity() override { return affinity; }
    bool setThreadAffinity(std::span<const int> processors) override;

    std::optional<platform::ThreadClock> threadClock(std::thread& thread) override;
    bool readThreadClock(platform::ThreadClock clock, uint64_t& ns) override;

    int appendToFile(const std::string& path, std::span<const std::string_view> pieces) override;
    int writeFile(const std::string& path, std::string_view bytes) override;
    int removeFile(const std::string& path) override;
    int removeName(const std::string& path) override;
    int holdFolder(const std::string& folder) override;
    std::optional<platform::FolderHolder> folderHolder(const std::string& folder) override;
    std::string errorText(int error) override;

private:
    platform::LinuxPlatform files_;
    size_t threadClocksGiven_ = 0;
};

// Reads a whole file as bytes; empty when it does not exist.
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);

}  // namespace loadprobe::testing
