#pragma once

// The JACK client library, which OpenAL Soft loads by name (dlopen) for its jack backend. The
// library prints through two handlers of its own, one for the whole process: loaded here first
// and kept loaded, its handlers are ours before OpenAL Soft makes any JACK call.

namespace loadprobe::sound::openal {

// Without `verbose` the library's messages ("Cannot read socket fd", "Server is not running",
// ...) are dropped; with it they go to standard error as the library would print them. Also
// keeps any JACK client of this process from starting a server (JACK_NO_START_SERVER), unless
// the user set that variable. Nothing happens where the library is not installed.
void routeJackMessages(bool verbose);

// Whether a JACK server answers a client now (a client is opened and closed at once; no server
// is started). False where the library is not installed.
bool jackServerAnswers();

}  // namespace loadprobe::sound::openal
