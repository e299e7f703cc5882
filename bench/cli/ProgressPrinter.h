#pragma once

// loadprobe-cli's progress on standard error while a run measures.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

#include "cli/RunRecording.h"
#include "engine/RunProgress.h"

namespace loadprobe::cli {

// Shows on standard error what the run measures: redrawn in place on a terminal, one line per
// measurement otherwise. Reads the run's progress from its own thread. A stop request ends
// the line at once, so that whatever is said next starts on a line of its own. A recording
// that ends early is told as soon as it is seen.
class ProgressPrinter {
public:
    ProgressPrinter(const engine::RunProgress& progress, std::ostream& err, bool inPlace,
                    int32_t seconds, const std::atomic<int>* stop, RunRecording* recording);
    ~ProgressPrinter();
    ProgressPrinter(const ProgressPrinter&) = delete;
    ProgressPrinter& operator=(const ProgressPrinter&) = delete;

private:
    void loop();
    void showNews();
    void endLine();
    void show();

    const engine::RunProgress& progress_;
    std::ostream& err_;
    bool inPlace_;
    int32_t seconds_;
    const std::atomic<int>* stop_;
    RunRecording* recording_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    bool shown_ = false;
    std::string last_;
    std::thread thread_;
};

}  // namespace loadprobe::cli
