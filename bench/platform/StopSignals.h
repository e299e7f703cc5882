#pragma once

// The terminal's stop signals (interrupt, terminate, hang-up) as a request to end: the first
// one is only noted, so that a run can end at its next sample and leave everything tidy; the
// handler then falls back to the default action, so a second one ends the process at once.

#include <atomic>

namespace loadprobe::platform {

// The number of the first stop signal caught, 0 while none came. Lock-free, so that the
// handler may store into it.
const std::atomic<int>& stopSignal();

// Installs the one-shot handlers. Call once, before any other thread starts.
void catchStopSignals();

// The signal's short name ("SIGINT"), for messages.
const char* stopSignalName(int signal);

// The exit status of a program that ended because of the signal: 128 plus its number.
int stopExitStatus(int signal);

}  // namespace loadprobe::platform
