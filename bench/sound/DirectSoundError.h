#pragma once

// One way of reporting a failed sound call: a run log line with the operation, the code's
// symbolic name and the code in hexadecimal. Reporting never decides anything.

#include <string>

#include "platform/TextLog.h"
#include "sound/api/SoundApi.h"

namespace loadprobe::sound {

// The symbolic name of a result code; "Unknown error" for any code not in the table.
const char* DirectSoundErrorName(api::Result code);

// "DirectSound error: <label> <name>: <hex>h" plus the log's line end.
std::string FormatDirectSoundError(const char* label, api::Result code);
void LogDirectSoundError(platform::TextLog& log, const char* label, api::Result code);

}  // namespace loadprobe::sound
