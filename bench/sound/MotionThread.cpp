/*
 * Each period the thread's step moves the shared device's listener and then its sources, and skips
 * both while the enabled flag reads false.
 */
#include "sound/MotionThread.h"

namespace loadprobe::sound {

// Starts false, so nothing moves until it is enabled.
std::atomic<bool> motionEnabled{false};

MotionThread::MotionThread(TestDevice& device, std::function<void()> onStart,
                           std::chrono::milliseconds period, const std::atomic<bool>& enabled)
    : device_(device),
      enabled_(enabled),
      thread_([this] { step(); }, period, std::move(onStart), kMotionThreadName) {}

void MotionThread::step() {
    if (!enabled_.load()) return;
    device_.MoveListener();
    device_.MoveSources();
}

}  // namespace loadprobe::sound
