/*
 * A printer thread wakes every 200 ms until the object is destroyed. Each time it first passes on
 * any early-end line from the recording, then redraws the run's mode, pass and elapsed seconds
 * from the shared atomic progress. The mutex guards only done_. The destructor sets done_, wakes
 * the thread, joins it and then closes any in-place line.
 */
#include "cli/ProgressPrinter.h"

#include <chrono>
#include <optional>
#include <utility>

#include "engine/TestMode.h"
#include "engine/Texts.h"
#include "platform/Format.h"
#include "platform/Terminal.h"

namespace loadprobe::cli {

ProgressPrinter::ProgressPrinter(const engine::RunProgress& progress, std::ostream& err,
                                 bool inPlace, int32_t seconds, const std::atomic<int>* stop,
                                 RunRecording* recording)
    : progress_(progress),
      err_(err),
      inPlace_(inPlace),
      seconds_(seconds < 0 ? 0 : seconds),
      stop_(stop),
      recording_(recording) {
    // The thread starts in the body, when every member it touches, mutex_ and wake_ included,
    // already exists.
    thread_ = std::thread([this] { loop(); });
}

ProgressPrinter::~ProgressPrinter() {
    {
        std::lock_guard lock(mutex_);
        done_ = true;
    }
    wake_.notify_all();
    thread_.join();
    // Runs after the join, so only one thread writes to err_ at this point.
    endLine();
}

void ProgressPrinter::loop() {
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, std::chrono::milliseconds(200), [this] { return done_; })) {
        // Once a stop is requested the thread closes its line and draws nothing more; the
        // destructor's endLine then finds shown_ false and adds nothing.
        if (stop_ != nullptr && stop_->load() != 0) {
            endLine();
            return;
        }
        showNews();
        show();
    }
}

void ProgressPrinter::showNews() {
    if (recording_ == nullptr) return;
    if (const std::optional<std::string> line = recording_->news()) {
        endLine();
        err_ << platform::escapeControls(*line) << '\n' << std::flush;
    }
}

void ProgressPrinter::endLine() {
    // The exchange gives at most one line feed per drawn line, and none when output is not in
    // place.
    if (inPlace_ && std::exchange(shown_, false)) err_ << '\n' << std::flush;
}

void ProgressPrinter::show() {
    const int32_t mode = progress_.mode.load();
    if (mode == engine::RunProgress::kIdle) return;
    const int32_t pass = progress_.batchPass.load();
    std::string what =
        pass > 0 ? format("pass %d/%d, ", pass, engine::RunProgress::kBatchPasses) : std::string();
    what += engine::modeText(static_cast<engine::TestMode>(mode));
    if (mode != static_cast<int32_t>(engine::TestMode::Empty)) {
        what += format(" (%u sources)", progress_.sources.load());
    }
    if (inPlace_) {
        // The progress counts two samples per second, so 75 samples show as 37 s.
        const uint32_t done = progress_.samplesTaken.load() / 2;
        // "\r" returns to the start of the line and "\x1b[K" clears what is left, so a shorter
        // line leaves no remnant of a longer one.
        err_ << "\r" << what << format(": %u of %d s", done, seconds_) << "\x1b[K" << std::flush;
        shown_ = true;
    } else if (what != last_) {
        err_ << what << format(": %d s", seconds_) << '\n' << std::flush;
        last_ = what;
    }
}

}  // namespace loadprobe::cli
