#pragma once

// loadprobe-cli: the benchmark from a terminal, on whatever platform and sound system it is
// given (the real ones in main, fakes in tests).

#include <atomic>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "cli/CliHost.h"
#include "cli/RunRecording.h"
#include "cli/SetShares.h"
#include "engine/IdleCounter.h"
#include "platform/Platform.h"
#include "sound/api/SoundApi.h"

namespace loadprobe::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

struct CliEnvironment {
    platform::Platform& platform;
    sound::api::SoundSystem& sound;
    std::ostream& out;
    std::ostream& err;
    CliHost::Tone tone;
    bool progressInPlace = false;  // standard error is a terminal
    // Without one, the real idle counter (a thread per processor) is used.
    std::unique_ptr<engine::IdleCounter> idleCounter;
    // Told once the arguments are read, before the sound system is first used: whether the
    // sound libraries may print their own messages.
    std::function<void(bool verbose)> routeLibraryMessages;
    // The number of the stop signal caught, 0 while none came (the real one in main). Once
    // non-zero, a run ends at its next sample, unsaved, and the program exits with 128 plus
    // the number. Optional.
    const std::atomic<int>* stopSignal = nullptr;
    // For --record; without it the option is refused.
    RecordingSupport recording = {};
    // The descriptors out and err write to (1 and 2 in main), -1 where they write to no
    // descriptor (tests that run in-process): --record must not name the file either goes to,
    // and --report naming one prints the report there instead of replacing a file.
    int outDescriptor = -1;
    int errDescriptor = -1;
    // Where the shares of the processors beside each set come from (the system's in main);
    // without them the columns say "-".
    ShareSources shares = {};
};

int runCli(const std::vector<std::string>& args, CliEnvironment env);

}  // namespace loadprobe::cli
