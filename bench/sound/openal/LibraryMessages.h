#pragma once

// What OpenAL Soft, the JACK and ALSA libraries print on standard error about the devices they try.
// On a machine without a sound card that is three blocks of complaints at every start, none of them
// about our run; the programs keep them for the user who asks (--verbose, or LOADPROBE_VERBOSE for
// the window). The run log is not affected.

namespace loadprobe::sound::openal {

// Without `verbose`, silences the libraries through their own means: OpenAL Soft's log level,
// JACK's message handlers (JackLibrary.h) and ALSA's error handler. Call it before the first OpenAL
// call, since OpenAL Soft reads its log level once, when it starts. A level the user set in
// ALSOFT_LOGLEVEL stands. With `verbose`, our own line for each OpenAL call that fails is printed
// too (AlError.h). Either way the sound server's client is kept out of an unusable home
// (keepServerClientHome).
void routeLibraryMessages(bool verbose);

// Where installed, OpenAL Soft loads the PulseAudio client library, which looks for the user's
// server under $HOME: without XDG_RUNTIME_DIR it makes ~/.config/pulse and a folder in the
// temporary folder linked from there, and with HOME read-only it says twice on standard error
// (whatever the log level) that it could not. With HOME unset or not writable no server of the
// user can be announced there, so the client is given, in PULSE_SERVER, the other places it
// would look: the user's runtime folder when XDG_RUNTIME_DIR names one, then the system-wide
// server. It then makes no folder and prints nothing, and finds the same servers it would have
// found. A PULSE_SERVER the user set stands, and a writable home is left as it is.
void keepServerClientHome();

}  // namespace loadprobe::sound::openal
