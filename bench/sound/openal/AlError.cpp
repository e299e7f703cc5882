/*
 * Turns OpenAL's error codes into failure records and diagnostic lines. takeAlError and alcFailure
 * read the library's pending error, pair it with the name of the call and hand it to report.
 * report prints only after reportFailures(true) has set the shared flag. describe formats the line
 * through errorName, which picks the AL or ALC name table by where the failure came from, since
 * the two share numbers.
 */
#include "sound/openal/AlError.h"

#include <atomic>
#include <cstdio>

namespace loadprobe::sound::openal {

namespace {

// The diagnostic line: the call, the error's name and its number.
constexpr const char* kFailureLine = "openal: %.*s failed: %.*s (0x%04X)";
constexpr std::string_view kUnknownError = "unknown error";

// Set once at start-up by the front end, read by any thread that makes OpenAL calls.
std::atomic<bool> reportsOn{false};

std::string_view alName(int code) {
    switch (code) {
        case AL_NO_ERROR:
            return "AL_NO_ERROR";
        case AL_INVALID_NAME:
            return "AL_INVALID_NAME";
        case AL_INVALID_ENUM:
            return "AL_INVALID_ENUM";
        case AL_INVALID_VALUE:
            return "AL_INVALID_VALUE";
        case AL_INVALID_OPERATION:
            return "AL_INVALID_OPERATION";
        case AL_OUT_OF_MEMORY:
            return "AL_OUT_OF_MEMORY";
        default:
            return kUnknownError;
    }
}

std::string_view alcName(int code) {
    switch (code) {
        case ALC_NO_ERROR:
            return "ALC_NO_ERROR";
        case ALC_INVALID_DEVICE:
            return "ALC_INVALID_DEVICE";
        case ALC_INVALID_CONTEXT:
            return "ALC_INVALID_CONTEXT";
        case ALC_INVALID_ENUM:
            return "ALC_INVALID_ENUM";
        case ALC_INVALID_VALUE:
            return "ALC_INVALID_VALUE";
        case ALC_OUT_OF_MEMORY:
            return "ALC_OUT_OF_MEMORY";
        default:
            return kUnknownError;
    }
}

}  // namespace

// alGetError also resets the context's error to AL_NO_ERROR, so a second call right after returns
// empty; an error left pending by an earlier call is put down to this operation.
std::optional<AlFailure> takeAlError(std::string_view operation) {
    const ALenum code = alGetError();
    if (code == AL_NO_ERROR) return std::nullopt;
    const AlFailure failure{operation, AlInterface::Al, code};
    report(failure);
    return failure;
}

AlFailure alcFailure(ALCdevice* device, std::string_view operation) {
    const AlFailure failure{operation, AlInterface::Alc, alcGetError(device)};
    report(failure);
    return failure;
}

std::string_view errorName(const AlFailure& failure) {
    return failure.from == AlInterface::Al ? alName(failure.code) : alcName(failure.code);
}

std::string describe(const AlFailure& failure) {
    const std::string_view name = errorName(failure);
    // A longer line is cut short by snprintf to fit the 160 bytes rather than written past them.
    char line[160];
    // The %.*s fields take an explicit length because string_view data need not end in a null.
    std::snprintf(line, sizeof line, kFailureLine, static_cast<int>(failure.operation.size()),
                  failure.operation.data(), static_cast<int>(name.size()), name.data(),
                  static_cast<unsigned>(failure.code));
    return line;
}

void reportFailures(bool on) {
    reportsOn.store(on, std::memory_order_relaxed);
}

void report(const AlFailure& failure) {
    // A relaxed load is enough here: only the flag itself is read, and no other data is handed
    // over with it.
    if (!reportsOn.load(std::memory_order_relaxed)) return;
    const std::string line = describe(failure) + '\n';
    std::fputs(line.c_str(), stderr);
}

}  // namespace loadprobe::sound::openal
