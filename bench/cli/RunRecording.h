#pragma once

// loadprobe-cli --record: what the software renderer mixed during one run, kept as a WAV file
// beside the run's results.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "sound/DeviceList.h"
#include "sound/api/OutputTap.h"
#include "sound/api/Types.h"

namespace loadprobe::record {
class WaveRecording;
}

namespace loadprobe::cli {

// What the sound system offers for a recording; left empty where it has no software renderer.
struct RecordingSupport {
    // Whether the device list's entry with this identifier opens the software renderer.
    std::function<bool(const sound::Guid& entry)> isSoftwareRenderer;
    // Every software renderer opened from now on hands its output to the tap (null: to none).
    std::function<void(std::shared_ptr<sound::api::OutputTap>)> tapRenderer;
};

class RunRecording {
public:
    struct Started {
        std::unique_ptr<RunRecording> recording;
        std::string error;     // one line, when there is no recording
        bool refused = false;  // a usage error (another device), not a file that failed
    };
    // Checks that the device is the software renderer and makes the file; the renderer's
    // output is recorded from now on.
    static Started begin(const std::string& path, const RecordingSupport& support,
                         const sound::DeviceList& devices, int32_t device);

    RunRecording(std::string path, std::shared_ptr<record::WaveRecording> wave,
                 RecordingSupport support);
    // Untaps the renderer; a recording neither kept nor dropped is dropped.
    ~RunRecording();
    RunRecording(const RunRecording&) = delete;
    RunRecording& operator=(const RunRecording&) = delete;

    // A line for the user once the recording has ended early; any thread.
    std::optional<std::string> news();
    // After a saved run: gives the file its name and says so ("Recorded FILE" on `out`, what it
    // lacks on `err`). False when the recording is lost.
    bool keep(std::ostream& out, std::ostream& err);
    // After a run that was not saved: nothing is left under the name.
    void drop(std::ostream& err);

private:
    void untap();

    std::string path_;
    std::shared_ptr<record::WaveRecording> wave_;
    RecordingSupport support_;
    bool tapped_ = true;
    bool failed_ = false;  // a write failed while the run went on
    bool ended_ = false;
};

}  // namespace loadprobe::cli
