#pragma once

// Whether an output plays at the pace of real time. An output without a clock of its own (an
// ALSA null or file device) is mixed as fast as the processor goes: every figure measured on
// it says how busy the mixer can keep a processor, not what playing sound costs. The probe
// opens the device, plays one silent source for a moment and sets the output the device mixed
// against the time that passed.

#include <cstdint>

#include "sound/DeviceList.h"
#include "sound/api/SoundApi.h"

namespace loadprobe::sound {

inline constexpr uint32_t kClockProbeMs = 300;
// Output mixed faster than this, against real time, has no clock behind it.
inline constexpr double kMaxClockSpeed = 1.5;

struct ClockCheck {
    enum class Outcome {
        RealTime,
        TooFast,
        // Mixed at the pace this program sets (the software renderer): nothing to check.
        PacedByProgram,
        // The device did not open or cannot say how much it mixed.
        Unknown,
    };
    Outcome outcome = Outcome::Unknown;
    double speed = 0.0;  // seconds of output per second of real time, where measured
};

// Takes kClockProbeMs. The device is closed again, every voice it lent given back, before this
// returns.
ClockCheck ProbeDeviceClock(api::SoundSystem& system, const DeviceInfo& device);

}  // namespace loadprobe::sound
