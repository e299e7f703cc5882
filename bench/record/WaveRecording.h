#pragma once

// The software renderer's mixed output, recorded as a 16-bit stereo wave file for the whole run.
// The mixing thread only copies each period into a bounded queue; a writer thread of its own
// turns them into the file, so the disk never holds the mixer up and the recording adds next to
// nothing to the load being measured. What the disk cannot take in time is dropped and counted.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/PendingFile.h"
#include "record/PeriodRing.h"
#include "record/WaveFileWriter.h"
#include "record/WaveFormat.h"
#include "sound/api/OutputTap.h"

namespace loadprobe::record {

struct RecordingLimits {
    size_t queuePeriods = 64;                   // periods the mixer may be ahead of the disk
    uint64_t maxDataBytes = kLargestDataBytes;  // sound data the file may hold
};

class WaveRecording final : public sound::api::OutputTap {
public:
    using Limits = RecordingLimits;

    // What ended the recording before the run did.
    struct Event {
        enum class Kind { SizeLimitReached, WriteFailed };
        Kind kind = Kind::SizeLimitReached;
        std::string reason;   // WriteFailed: the system's text for the failed write
        uint64_t frames = 0;  // sound recorded by then, in frames at the file's rate
        double seconds = 0;   // the same in seconds
    };

    struct Summary {
        bool kept = false;
        std::string path;            // the name the recording was started for
        std::string error;           // when not kept: the system's text for what failed
        uint32_t rate = 0;           // the file's
        uint64_t writtenFrames = 0;  // in the file; 0 when nothing was kept
        // Sound the queue had no room for, in frames at the file's rate.
        uint64_t droppedFrames = 0;
        bool cutAtSizeLimit = false;
        std::vector<uint32_t> resampledRates;  // rates other than the file's, in order of arrival
    };

    // Creates the file in the folder of `path`, without a name until finish() (so a process
    // killed meanwhile leaves nothing), and starts the writer thread. Null, and `error` set to the
    // system's reason, when the file cannot be made.
    static std::shared_ptr<WaveRecording> start(const std::string& path, std::string& error,
                                                Limits limits = {});

    // On the mixing thread: copies the period and returns, never waiting on the disk.
    void mixed(std::span<const int16_t> stereoFrames, uint32_t rate) noexcept override;

    // Once the recording has ended early, what ended it; each event is answered once. Any thread.
    std::optional<Event> takeEvent();

    // Writes what is queued, the header's sizes, syncs, and gives the file its final name. Later
    // calls answer the same summary; later periods are ignored.
    Summary finish();
    // Drops the recording: nothing appears under the name and nothing is left beside it.
    void discard();

    // Discards when neither finish nor discard was called.
    ~WaveRecording() override;

    WaveRecording(const WaveRecording&) = delete;
    WaveRecording& operator=(const WaveRecording&) = delete;

private:
    struct Passkey {};

public:
    WaveRecording(Passkey, const std::string& path, Limits limits);

private:
    void writeLoop();
    const PeriodRing::Slot* nextSlot();
    void endEarly(WaveFileWriter::Outcome outcome);
    void stopWriter(bool discarding);
    Summary summarise();
    Summary discarded() const;

    const std::string path_;
    platform::PendingFile file_;
    WaveFileWriter writer_;  // the writer thread's, until it is joined
    const size_t wakeAt_;    // queued periods that wake the writer

    std::mutex mutex_;  // guards everything below
    std::condition_variable wake_;
    PeriodRing ring_;
    uint32_t firstRate_ = 0;
    uint64_t droppedFrames_ = 0;
    bool ended_ = false;  // by the size limit or a failed write
    bool closing_ = false;
    bool discarding_ = false;
    std::optional<Event> event_;
    std::optional<Summary> summary_;  // once finished

    std::thread thread_;
};

}  // namespace loadprobe::record
