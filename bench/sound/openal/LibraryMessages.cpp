#include "sound/openal/LibraryMessages.h"

#include <alsa/asoundlib.h>

#include <cstdlib>

#include "sound/openal/AlError.h"

namespace loadprobe::sound::openal {

namespace {

// OpenAL Soft's level for "log nothing".
constexpr const char* kNoLog = "0";

void discardAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void routeLibraryMessages(bool verbose) {
    reportFailures(verbose);
    if (verbose) return;
    ::setenv("ALSOFT_LOGLEVEL", kNoLog, 0);
    // OpenAL Soft loads the same libasound that we link, so the handler reaches its ALSA calls.
    snd_lib_error_set_handler(discardAlsaMessage);
}

}  // namespace loadprobe::sound::openal
