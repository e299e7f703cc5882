#include "sound/openal/LibraryMessages.h"

#include <alsa/asoundlib.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "sound/openal/AlError.h"
#include "sound/openal/JackLibrary.h"

namespace loadprobe::sound::openal {

namespace {

// OpenAL Soft's level for "log nothing".
constexpr const char* kNoLog = "0";

void discardAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// The client library's variable for the servers to try, in order, separated by spaces.
constexpr const char* kServerVariable = "PULSE_SERVER";
// The socket of a system-wide server, where the client library looks for one.
constexpr const char* kSystemServer = "unix:/var/run/pulse/native";

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

bool homeIsWritable() {
    const char* home = std::getenv("HOME");
    return home != nullptr && *home == '/' && ::access(home, W_OK) == 0;
}

}  // namespace

void keepServerClientHome() {
    if (isSet(kServerVariable) || homeIsWritable()) return;
    std::string servers;
    if (isSet("XDG_RUNTIME_DIR")) {
        servers = std::string("unix:") + std::getenv("XDG_RUNTIME_DIR") + "/pulse/native ";
    }
    servers += kSystemServer;
    ::setenv(kServerVariable, servers.c_str(), 1);
}

void routeLibraryMessages(bool verbose) {
    reportFailures(verbose);
    keepServerClientHome();
    routeJackMessages(verbose);
    if (verbose) return;
    ::setenv("ALSOFT_LOGLEVEL", kNoLog, 0);
    // OpenAL Soft loads the same libasound that we link, so the handler reaches its ALSA calls.
    snd_lib_error_set_handler(discardAlsaMessage);
}

}  // namespace loadprobe::sound::openal
