#pragma once

// The part of the test device that a mode measurement drives: open the device for one mode,
// start looping sources on it, stop and release everything again.

#include <cstdint>

#include "sound/DeviceList.h"
#include "sound/api/SoundApi.h"
#include "sound/api/Types.h"

namespace loadprobe::sound {

class ModeDevice {
public:
    virtual ~ModeDevice() = default;

    virtual const DeviceList& devices() const = 0;
    // Index of the selected device (the one the window shows and the run prepares).
    virtual int32_t currentDevice() const = 0;
    // Each returns 1 on success, 0 after logging the reason.
    virtual int32_t PrepareDevice(WindowHandle window, int32_t device, int32_t sampleRate,
                                  int32_t mode) = 0;
    virtual int32_t CreateSources(uint32_t count, int32_t sampleRate, int32_t kind,
                                  bool useExternalWave) = 0;
    virtual int32_t PlayAll() = 0;
    virtual int32_t StopAll() = 0;
    // Whether the prepared device is still there: api::kOk, or api::kErrBufferLost once it is
    // lost; api::kErrUninitialized while none is prepared. Logs nothing.
    virtual api::Result CheckConnection() = 0;
    virtual void ReleaseDevice() = 0;
};

}  // namespace loadprobe::sound
