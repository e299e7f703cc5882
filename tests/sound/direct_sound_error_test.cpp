/*
 * Checks the two error helpers: DirectSoundErrorName maps each result code of a fixed table to its
 * name and every other code to "Unknown error", and LogDirectSoundError writes one log line built
 * from a label, that name and the code in hex. Both tests are table driven, so a new code is
 * covered by adding a row.
 */
#include <gtest/gtest.h>

#include <string>

#include "sound/DirectSoundError.h"
#include "support/RecordingTextLog.h"

namespace loadprobe::sound {
namespace {

TEST(DirectSoundErrorName, NamesEveryCodeOfTheTableAndNothingElse) {
    // Success codes and codes outside the table, including kOk and a positive 1, must all fall
    // back to "Unknown error".
    const std::pair<api::Result, const char*> table[] = {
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
        {api::kOk, "Unknown error"},
        {1, "Unknown error"},
        {api::code(0x80004003), "Unknown error"},
        {api::code(0x88780000), "Unknown error"},
    };
    for (const auto& [code, name] : table) {
        // On a mismatch the failing code is printed in hex so it can be matched against the table.
        EXPECT_STREQ(DirectSoundErrorName(code), name) << std::hex << code;
    }
}

TEST(LogDirectSoundError, WritesOneLineWithLabelNameAndUpperCaseHexWithoutLeadingZeros) {
    struct Case {
        const char* label;
        api::Result code;
        const char* line;
    };
    // The hex is upper case with no leading zeros, so 0x2A prints as 2Ah and 1 as 1h; the label is
    // copied as given, blanks included.
    const Case cases[] = {
        {"DirectSoundCreate", api::kErrNoDriver,
         "DirectSound error: DirectSoundCreate DSERR_NODRIVER: 88780078h\n"},
        {"Caps", api::kErrGeneric, "DirectSound error: Caps DSERR_GENERIC: 80004005h\n"},
        {"Lock", 1, "DirectSound error: Lock Unknown error: 1h\n"},
        {"Lock", 0x2A, "DirectSound error: Lock Unknown error: 2Ah\n"},
        // A label ending in a blank gives two blanks before the name.
        {"Play ", api::kErrBufferLost, "DirectSound error: Play  DSERR_BUFFERLOST: 88780096h\n"},
        {"CreateSoundBuffer ", api::kErrOutOfMemory,
         "DirectSound error: CreateSoundBuffer  DSERR_OUTOFMEMORY: 8007000Eh\n"},
    };
    for (const Case& c : cases) {
        // A fresh log per case lets the size check prove that each call writes exactly one line.
        testing::RecordingTextLog log;
        LogDirectSoundError(log, c.label, c.code);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0], c.line);
    }
}

}  // namespace
}  // namespace loadprobe::sound
