#include "sound/openal/JackLibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "sound/openal/BoundedCall.h"

namespace loadprobe::sound::openal {

namespace {

// The library's soname, as OpenAL Soft loads it.
constexpr const char* kLibrary = "libjack.so.0";
constexpr const char* kClientName = "loadprobe";
// jack_options_t's JackNoStartServer: a client that finds no server fails instead of starting
// one.
constexpr int kNoStartServer = 0x01;

// The few entry points used, as the library's C interface declares them.
using MessageHandler = void (*)(const char*);
using SetHandler = void (*)(MessageHandler);
using ClientOpen = void* (*)(const char*, int, int*, ...);
using ClientClose = int (*)(void*);

void* library() {
    // Loaded once and never unloaded: the handlers set in it must outlive every JACK call.
    static void* const handle = ::dlopen(kLibrary, RTLD_NOW | RTLD_GLOBAL);
    return handle;
}

template <typename Function>
Function entry(const char* name) {
    void* handle = library();
    return handle != nullptr ? reinterpret_cast<Function>(::dlsym(handle, name)) : nullptr;
}

void dropMessage(const char*) {}

void printMessage(const char* message) {
    std::fprintf(stderr, "%s\n", message);
}

}  // namespace

void routeJackMessages(bool verbose) {
    ::setenv("JACK_NO_START_SERVER", "1", 0);
    const MessageHandler handler = verbose ? printMessage : dropMessage;
    for (const char* name : {"jack_set_error_function", "jack_set_info_function"}) {
        if (const auto set = entry<SetHandler>(name)) set(handler);
    }
}

// A JACK server that hangs (stopped, wedged) holds the client's open: the question is bounded,
// and a server that does not answer in time does not answer.
bool jackServerAnswers() {
    const auto open = entry<ClientOpen>("jack_client_open");
    const auto close = entry<ClientClose>("jack_client_close");
    if (open == nullptr || close == nullptr) return false;
    const auto answered = boundedCall<bool>(
        [open, close] {
            int status = 0;
            void* client = open(kClientName, kNoStartServer, &status);
            if (client == nullptr) return false;
            close(client);
            return true;
        },
        soundCallBound());
    return answered.value_or(false);
}

}  // namespace loadprobe::sound::openal
