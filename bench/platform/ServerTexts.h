#pragma once

// The texts of the search for the sound server's processes and the reading of their processor
// time: why a share could not be measured, for --verbose.

namespace loadprobe::platform::text {

// "%s" is the socket's path, then the system's text for the error.
inline constexpr const char* kPulseUnanswered = "no sound server answered at %s: %s";
inline constexpr const char* kPulseNoPeer = "the sound server at %s does not say who it is: %s";
inline constexpr const char* kNoPulseSocket =
    "no sound server socket is named (PULSE_SERVER names no unix: path and XDG_RUNTIME_DIR is not "
    "set)";
inline constexpr const char* kNoJack = "no jackd or jackdbus process of this user runs";
inline constexpr const char* kCannotListProcesses = "cannot list the processes in %s: %s";
// "%d" is the process id.
inline constexpr const char* kProcessGone = "process %d is gone";
inline constexpr const char* kProcessUnreadable =
    "cannot read the processor time of process %d: %s";
inline constexpr const char* kProcessStatMalformed = "process %d: %s is not what the kernel writes";

}  // namespace loadprobe::platform::text
