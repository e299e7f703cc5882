#pragma once

// What OpenAL said when one of its calls failed. The backend answers our interface with its
// own result codes (the run log's texts depend on them), but keeps OpenAL's code and the call
// beside them, and prints both on standard error when the user asks for diagnostics
// (--verbose, LOADPROBE_VERBOSE=1: see LibraryMessages.h).

#include <optional>
#include <string>
#include <string_view>

#include "sound/openal/AlCommon.h"

namespace loadprobe::sound::openal {

// AL and ALC errors share their numbers, so a code is read by the interface it came from.
enum class AlInterface { Al, Alc };

struct AlFailure {
    std::string_view operation;  // the OpenAL call, as "alGenSources"
    AlInterface from = AlInterface::Al;
    int code = AL_NO_ERROR;

    friend bool operator==(const AlFailure&, const AlFailure&) = default;
};

// Reads and clears the current context's error after `operation`: empty when there was none;
// else the failure, reported.
std::optional<AlFailure> takeAlError(std::string_view operation);

// For an ALC call that already said it failed (a null device or context, ALC_FALSE): the
// device's error, reported. The code may be ALC_NO_ERROR where OpenAL gave none. A null device
// reads the error of a device that did not open.
AlFailure alcFailure(ALCdevice* device, std::string_view operation);

// "AL_INVALID_NAME", "ALC_INVALID_DEVICE"; "unknown error" for a code OpenAL does not define.
std::string_view errorName(const AlFailure& failure);

// "openal: alGenSources failed: AL_OUT_OF_MEMORY (0xA005)".
std::string describe(const AlFailure& failure);

// Failures are printed only while this is on; off at start.
void reportFailures(bool on);
// Prints describe() as one line on standard error when reports are on.
void report(const AlFailure& failure);

}  // namespace loadprobe::sound::openal
