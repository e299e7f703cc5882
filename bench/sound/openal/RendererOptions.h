#pragma once

// How a software renderer is opened: mixed by its own real-time thread (the benchmark's way)
// or only when asked, and who hears what it mixes.

#include <memory>

#include "sound/api/OutputTap.h"

namespace loadprobe::sound::openal {

struct RendererOptions {
    // No thread of its own: the renderer mixes only when OpenAlDevice::renderFrames asks, on
    // the asking thread, so that a test hears a scene exactly as it scripted it.
    bool onDemand = false;
    // Hears every mixed period; when null, the process-wide tap of RendererTap.h (if any).
    std::shared_ptr<api::OutputTap> tap;
};

}  // namespace loadprobe::sound::openal
