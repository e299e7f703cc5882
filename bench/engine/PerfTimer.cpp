#include "engine/PerfTimer.h"

#include <new>

#include "engine/Texts.h"

namespace loadprobe::engine {
namespace {

constexpr ClockSettings kDefaultSettings{};

// The settings every new clock copies; initClockBase fills in the processor class.
ClockSettings& clockSettings() {
    static ClockSettings settings = kDefaultSettings;
    return settings;
}

uint64_t msToTicks(uint64_t ms, uint64_t ticksPerSecond) {
    return ms * ticksPerSecond / 1000;
}

}  // namespace

ClockBase& clockBase() {
    static ClockBase base;
    return base;
}

void initClockBase(platform::Platform& platform) {
    ClockBase& base = clockBase();
    base.baseCounter = platform.perfCounter();
    base.baseStamp = platform.serialisedStamp();
    base.counterFrequency = platform.perfFrequency();
    platform.timeBeginPeriod(1);
    base.calibrationDeadline =
        base.baseCounter + msToTicks(clockSettings().calibrationDelayMs, base.counterFrequency);
    base.processorClass = platform.processorCount() == 1 ? 1 : 2;
    clockSettings().processorClass = base.processorClass;
}

// ---- PerfClock

PerfClock::PerfClock(Key, platform::Platform& platform)
    : platform_(platform), settings_(clockSettings()) {
    startCounter_ = platform.perfCounter();
    startStamp_ = platform.serialisedStamp();
    lastCounter_ = startCounter_;
    lastStamp_ = startStamp_;
}

int PerfClock::create(platform::Platform& platform, std::unique_ptr<PerfClock>& clock) {
    clock.reset();
    // The frequency of the clock base, the one every reading divides by: 0 also before any
    // initClockBase.
    if (clockBase().counterFrequency == 0) return kClockNotReady;
    try {
        clock = std::make_unique<PerfClock>(Key{}, platform);
    } catch (const std::bad_alloc&) {
        return kClockOutOfMemory;
    }
    return kClockReady;
}

uint64_t PerfClock::now() {
    lastResult_ = read();
    return lastResult_;
}

uint64_t PerfClock::read() {
    const ClockBase& base = clockBase();
    if (stampMode_) {
        lastStamp_ = platform_.serialisedStamp();
        if (lastStamp_ <= base.stampLimit) return stampUnits(base.stampFrequency);
    }

    const uint64_t counter = platform_.perfCounter();
    if (counter > lastCounter_) lastCounter_ = counter;

    if (settings_.processorClass == 1 && lastCounter_ >= base.calibrationDeadline && calibrate()) {
        return stampUnits(base.stampFrequency);
    }
    return (lastCounter_ - startCounter_) * settings_.unitsPerSecond / base.counterFrequency;
}

// Derives the stamp frequency from the whole interval since initClockBase, and trusts it for
// the next trust window of stamp time. Without a stamp counter that advances, the clock keeps
// to the performance counter (rather than dividing by a frequency of 0).
bool PerfClock::calibrate() {
    ClockBase& base = clockBase();
    if (!platform_.hasStampCounter()) return false;
    const uint64_t stamp = platform_.serialisedStamp();
    const uint64_t counterSpan = lastCounter_ - base.baseCounter;
    if (counterSpan == 0) return false;
    const long double frequency = static_cast<long double>(stamp - base.baseStamp) *
                                  static_cast<long double>(base.counterFrequency) /
                                  static_cast<long double>(counterSpan);
    const auto stampFrequency = static_cast<uint64_t>(frequency);
    if (stampFrequency == 0) return false;

    stampMode_ = true;
    lastStamp_ = stamp;
    base.stampFrequency = stampFrequency;
    base.stampLimit = stamp + msToTicks(settings_.trustWindowMs, stampFrequency);
    return true;
}

uint64_t PerfClock::stampUnits(uint64_t stampFrequency) const {
    return (lastStamp_ - startStamp_) * settings_.unitsPerSecond / stampFrequency;
}

// ---- PerfTimer

PerfTimer::PerfTimer(platform::Platform& platform) : platform_(platform) {
    initClockBase(platform);
}

PerfTimer::~PerfTimer() {
    platform_.timeEndPeriod(1);
}

// Without a performance counter there is no clock: a countdown is over at once and a
// stopwatch measures 0, so no caller waits forever on a clock that does not run.
uint64_t PerfTimer::now() {
    return clock_ ? clock_->now() : 0;
}

void PerfTimer::startCountdown(uint64_t durationMs) {
    PerfClock::create(platform_, clock_);
    start_ = static_cast<int64_t>(now());
    duration_ = static_cast<int64_t>(durationMs);
}

bool PerfTimer::isRunning() {
    if (!clock_) return false;
    return now() < static_cast<uint64_t>(start_) + static_cast<uint64_t>(duration_);
}

void PerfTimer::startStopwatch() {
    PerfClock::create(platform_, clock_);
    start_ = static_cast<int64_t>(now());
}

void PerfTimer::stopStopwatch() {
    end_ = clock_ ? static_cast<int64_t>(now()) : start_;
    elapsed_ = end_ - start_;
    clock_.reset();
}

// ---- Priorities

void raiseRunPriority(platform::Platform& platform, BenchLog& log) {
    log.logLine(text::kSetPriority);
    platform.setProcessPriority(platform::PriorityClass::High);
    platform.setThreadPriority(platform::ThreadPriority::Highest);
}

void restorePriority(platform::Platform& platform, BenchLog& log) {
    log.logLine(text::kRestorePriority);
    platform.setProcessPriority(platform::PriorityClass::Normal);
    platform.setThreadPriority(platform::ThreadPriority::Normal);
}

}  // namespace loadprobe::engine
