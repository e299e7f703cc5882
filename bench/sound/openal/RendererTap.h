#pragma once

// A program-wide listener to the software renderer: loadprobe-cli --record hands the
// renderer's output of a whole run to it without the device layer knowing.

#include <memory>

#include "sound/api/OutputTap.h"
#include "sound/api/Types.h"

namespace loadprobe::sound::openal {

// Every software renderer opened from now on hands its periods to the tap (null: to none).
// Renderers already open keep the tap they were opened with. Any thread.
void tapSoftwareRenderer(std::shared_ptr<api::OutputTap> tap);
// The tap a renderer opened now would get.
std::shared_ptr<api::OutputTap> softwareRendererTap();

// Whether the device list entry with this identifier opens the software renderer: the
// renderer's own entry, and the default entry (null or the null GUID) on a machine that lists
// no playback device, where the default entry is the renderer.
bool isSoftwareRendererEntry(const Guid* guid);

}  // namespace loadprobe::sound::openal
