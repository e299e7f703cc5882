#pragma once

// Fills the device list once at start-up: every output device that opens, with its buffer
// counts, sample-rate range, EAX generations and capabilities.

#include "platform/Host.h"
#include "platform/TextLog.h"
#include "sound/DeviceList.h"
#include "sound/api/SoundApi.h"

namespace loadprobe::sound {

void EnumerateDevices(api::SoundSystem& system, platform::TextLog& log, platform::Host& host,
                      DeviceList& list);

}  // namespace loadprobe::sound
