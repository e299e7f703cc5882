#include "record/WaveRecording.h"

#include <algorithm>
#include <utility>

#include "platform/FileWrites.h"

namespace loadprobe::record {
namespace {

// The writer is woken once this share of the queue is filled (an eighth: 8 periods of 64, about
// 190 ms of sound at 44100 Hz), leaving the rest for the time a write may take.
constexpr size_t kWakeShare = 8;

// The system's text for an error number, or what happened to a FIFO's reader.
std::string systemText(int error) {
    return platform::writeErrorText(error);
}

}  // namespace

std::shared_ptr<WaveRecording> WaveRecording::start(const std::string& path, std::string& error,
                                                    Limits limits) {
    auto recording = std::make_shared<WaveRecording>(Passkey{}, path, limits);
    if (!recording->file_.isOpen()) {
        error = systemText(recording->file_.openError());
        return nullptr;
    }
    recording->thread_ = std::thread(&WaveRecording::writeLoop, recording.get());
    return recording;
}

WaveRecording::WaveRecording(Passkey, const std::string& path, Limits limits)
    : path_(path),
      file_(path),
      writer_(file_, limits.maxDataBytes),
      wakeAt_(std::max<size_t>(1, limits.queuePeriods / kWakeShare)),
      ring_(limits.queuePeriods) {}

WaveRecording::~WaveRecording() {
    discard();
}

void WaveRecording::mixed(std::span<const int16_t> stereoFrames, uint32_t rate) noexcept {
    const size_t frames = stereoFrames.size() / 2;
    if (frames == 0 || rate == 0) return;
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        if (ended_ || closing_) return;
        if (firstRate_ == 0) firstRate_ = rate;
        const uint64_t left = ring_.put(stereoFrames.first(frames * 2), rate);
        droppedFrames_ += left * firstRate_ / rate;
        wake = ring_.size() >= wakeAt_;
    }
    // The writer is woken for a batch of periods, not for each: every wake-up is a switch of
    // threads on a processor the meter is measuring.
    if (wake) wake_.notify_one();
}

std::optional<WaveRecording::Event> WaveRecording::takeEvent() {
    std::lock_guard lock(mutex_);
    return std::exchange(event_, std::nullopt);
}

WaveRecording::Summary WaveRecording::finish() {
    {
        std::lock_guard lock(mutex_);
        if (summary_) return *summary_;
        if (discarding_) return discarded();
    }
    stopWriter(false);
    Summary summary = summarise();
    std::lock_guard lock(mutex_);
    summary_ = summary;
    return summary;
}

WaveRecording::Summary WaveRecording::discarded() const {
    Summary summary;
    summary.path = path_;
    return summary;
}

void WaveRecording::discard() {
    {
        std::lock_guard lock(mutex_);
        if (summary_) return;
    }
    stopWriter(true);
    file_.abandon();
}

void WaveRecording::stopWriter(bool discarding) {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        discarding_ = discarding_ || discarding;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

// Only once the writer thread has gone: the file and the writer are this thread's now.
WaveRecording::Summary WaveRecording::summarise() {
    Summary summary;
    summary.path = path_;
    {
        std::lock_guard lock(mutex_);
        summary.droppedFrames = droppedFrames_;
    }
    int error = writer_.complete();
    if (error == 0) error = file_.commit();
    if (error != 0) {
        file_.abandon();
        summary.error = systemText(error);
    } else {
        summary.kept = true;
        summary.writtenFrames = writer_.frames();
    }
    summary.rate = writer_.rate();
    summary.cutAtSizeLimit = writer_.cutAtSizeLimit();
    summary.resampledRates = writer_.resampledRates();
    return summary;
}

void WaveRecording::writeLoop() {
    platform::keepThreadThroughBrokenPipes();
    while (const PeriodRing::Slot* slot = nextSlot()) {
        const auto outcome = writer_.add(slot->stereoFrames(), slot->rate);
        {
            std::lock_guard lock(mutex_);
            ring_.pop();
            if (outcome == WaveFileWriter::Outcome::Going) continue;
            ended_ = true;
        }
        endEarly(outcome);
        return;
    }
}

// The oldest queued period, waited for; null once the recording is closing and nothing is left.
const PeriodRing::Slot* WaveRecording::nextSlot() {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return !ring_.empty() || closing_; });
    if (discarding_ || ring_.empty()) return nullptr;
    return &ring_.front();
}

// A failed write ends the file at once: nothing of it may outlive the failure. A file cut at the
// size limit is kept whole.
void WaveRecording::endEarly(WaveFileWriter::Outcome outcome) {
    Event event;
    event.frames = writer_.frames();
    if (writer_.rate() > 0) event.seconds = static_cast<double>(event.frames) / writer_.rate();
    if (outcome == WaveFileWriter::Outcome::Failed) {
        file_.abandon();
        event.kind = Event::Kind::WriteFailed;
        event.reason = systemText(writer_.error());
    }
    std::lock_guard lock(mutex_);
    event_ = std::move(event);
}

}  // namespace loadprobe::record
