#pragma once

// What OpenAL Soft and the ALSA library print on standard error about the devices they try. On
// a machine without a sound card that is three blocks of complaints at every start, none of
// them about our run; the programs keep them for the user who asks (--verbose, or
// LOADPROBE_VERBOSE for the window). The run log is not affected.

namespace loadprobe::sound::openal {

// Without `verbose`, silences both libraries through their own means: OpenAL Soft's log level
// and ALSA's error handler. Call it before the first OpenAL call, since OpenAL Soft reads its
// log level once, when it starts. A level the user set in ALSOFT_LOGLEVEL stands. With
// `verbose`, our own line for each OpenAL call that fails is printed too (AlError.h).
void routeLibraryMessages(bool verbose);

}  // namespace loadprobe::sound::openal
