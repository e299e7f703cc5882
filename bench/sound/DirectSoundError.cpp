/*
 * Turns a result code into its symbolic name by a linear search of a fixed table.
 * FormatDirectSoundError builds the log line from a label, that name and the code's bits.
 * LogDirectSoundError writes that line to a run log.
 */
#include "sound/DirectSoundError.h"

#include <array>
#include <cstdint>
#include <utility>

#include "platform/Format.h"
#include "sound/Texts.h"

namespace loadprobe::sound {

namespace {

// The order does not matter unless two entries share a value; then the first one wins.
constexpr std::array<std::pair<api::Result, const char*>, 18> kNames{{
    {api::kErrUnsupported, "DSERR_UNSUPPORTED"},
    {api::kErrNoInterface, "DSERR_NOINTERFACE"},
    {api::kErrGeneric, "DSERR_GENERIC"},
    {api::kErrNoAggregation, "DSERR_NOAGGREGATION"},
    {api::kErrNotInitialized, "CO_E_NOTINITIALIZED"},
    {api::kErrOutOfMemory, "DSERR_OUTOFMEMORY"},
    {api::kErrInvalidParam, "DSERR_INVALIDPARAM"},
    {api::kErrAllocated, "DSERR_ALLOCATED"},
    {api::kErrControlUnavail, "DSERR_CONTROLUNAVAIL"},
    {api::kErrInvalidCall, "DSERR_INVALIDCALL"},
    {api::kErrPrioLevelNeeded, "DSERR_PRIOLEVELNEEDED"},
    {api::kErrBadFormat, "DSERR_BADFORMAT"},
    {api::kErrNoDriver, "DSERR_NODRIVER"},
    {api::kErrAlreadyInitialized, "DSERR_ALREADYINITIALIZED"},
    {api::kErrBufferLost, "DSERR_BUFFERLOST"},
    {api::kErrOtherAppHasPrio, "DSERR_OTHERAPPHASPRIO"},
    {api::kErrUninitialized, "DSERR_UNINITIALIZED"},
    {api::kErrObjectNotFound, "DSERR_OBJECTNOTFOUND"},
}};

}  // namespace

const char* DirectSoundErrorName(api::Result code) {
    for (const auto& [value, name] : kNames) {
        if (value == code) return name;
    }
    return text::kUnknownError;
}

std::string FormatDirectSoundError(const char* label, api::Result code) {
    // Casting through uint32_t prints a negative code as its 32-bit pattern, so -1 shows as
    // FFFFFFFF.
    return format(text::kErrorLine, label, DirectSoundErrorName(code),
                  static_cast<unsigned>(static_cast<uint32_t>(code)));
}

void LogDirectSoundError(platform::TextLog& log, const char* label, api::Result code) {
    log.logLine(FormatDirectSoundError(label, code));
}

}  // namespace loadprobe::sound
