#include "platform/SafePointThread.h"

namespace loadprobe::platform {

SafePointThread::SafePointThread(Step step, std::chrono::milliseconds period, Step onStart)
    : step_(std::move(step)), onStart_(std::move(onStart)), period_(period) {
    thread_ = std::thread([this] { loop(); });
}

SafePointThread::~SafePointThread() {
    stop();
}

int32_t SafePointThread::suspend() {
    std::unique_lock lock(mutex_);
    if (stopRequested_) return -1;
    const int32_t previous = suspendCount_++;
    changed_.wait(lock, [this] { return !inStep_; });
    return previous;
}

int32_t SafePointThread::resume() {
    std::lock_guard lock(mutex_);
    if (stopRequested_) return -1;
    const int32_t previous = suspendCount_;
    if (suspendCount_ > 0) --suspendCount_;
    changed_.notify_all();
    return previous;
}

void SafePointThread::stop() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
        changed_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
}

void SafePointThread::runBetweenSteps(const std::function<void()>& fn) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !inStep_; });
    fn();
}

void SafePointThread::loop() {
    if (onStart_) onStart_();
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopRequested_ || suspendCount_ == 0; });
        if (stopRequested_) break;
        inStep_ = true;
        lock.unlock();
        step_();
        lock.lock();
        inStep_ = false;
        changed_.notify_all();
        changed_.wait_for(lock, period_, [this] { return stopRequested_; });
    }
}

}  // namespace loadprobe::platform
