/*
 * Keeps the process-wide tap in a function-local static behind a mutex, so setting and reading it
 * from different threads are serialised, and the holder is made on first use.
 */
#include "sound/openal/RendererTap.h"

#include <mutex>

namespace loadprobe::sound::openal {

namespace {

struct ProcessTap {
    std::mutex mutex;
    std::shared_ptr<api::OutputTap> tap;
};

ProcessTap& processTap() {
    static ProcessTap instance;
    return instance;
}

}  // namespace

void tapSoftwareRenderer(std::shared_ptr<api::OutputTap> tap) {
    ProcessTap& p = processTap();
    std::lock_guard lock(p.mutex);
    p.tap = std::move(tap);
}

std::shared_ptr<api::OutputTap> softwareRendererTap() {
    ProcessTap& p = processTap();
    std::lock_guard lock(p.mutex);
    return p.tap;
}

}  // namespace loadprobe::sound::openal
