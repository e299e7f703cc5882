#pragma once

// --device by name: the listed device a name stands for.

#include <cstdint>
#include <string>
#include <vector>

#include "sound/DeviceList.h"

namespace loadprobe::cli {

struct DeviceChoice {
    int32_t index = -1;      // the device, or -1 when the name picks none
    bool ambiguous = false;  // with no device: the name matched more than one
    // With no device: the devices the name could mean (more than one), or every listed device
    // when it matches none.
    std::vector<int32_t> candidates;
};

// A name matches a device whose description or displayed name ("description (backend)") it
// is, or else whose description or displayed name it begins (bytes compared as given, so any
// UTF-8 text matches itself). An exact match wins over beginnings; the name picks a device
// only when one device matches.
DeviceChoice chooseDevice(const sound::DeviceList& list, const std::string& name);

}  // namespace loadprobe::cli
