/*
 * Ties a --record file to one run. begin checks that the chosen device is the software renderer
 * and that the path can be created, then starts the WAV recording and taps the renderer into it.
 * After the run, keep or drop ends the recording, and the destructor discards one that neither
 * ended. news turns the recording's early-end events into user lines and may run on the progress
 * thread; keep asks it once more for an event that was not shown. Each line this file writes to a
 * stream passes through escapeControls, since the path comes from the user.
 */
#include "cli/RunRecording.h"

#include <system_error>
#include <utility>

#include "platform/Folders.h"
#include "platform/Format.h"
#include "platform/Platform.h"
#include "platform/Terminal.h"
#include "record/WaveRecording.h"

namespace loadprobe::cli {

namespace {

using platform::escapeControls;

constexpr const char* kPrefix = "loadprobe-cli: ";
constexpr const char* kNoRenderer =
    "--record needs the software renderer, and this sound system has none";
constexpr const char* kOtherDevice = "--record needs the software renderer: device %d is %s; %s";
constexpr const char* kRendererIs = "the software renderer is device %d";
constexpr const char* kRendererMissing = "no software renderer is listed";
constexpr const char* kCannotRecord = "cannot record to %s: %s";
constexpr const char* kWriteFailed =
    "recording to %s stopped: %s; the run goes on, the recording will not be kept";
constexpr const char* kSizeLimit =
    "recording to %s reached the largest size a WAV file holds after %.1f s of sound; the rest "
    "of the run is not in it";
constexpr const char* kRecorded = "Recorded %s";
constexpr const char* kNotKept = "the recording %s is not kept: %s";
constexpr const char* kLostInRun = "writing it failed during the run";
constexpr const char* kRunNotSaved = "the recording %s is not kept, as the run is not saved";
constexpr const char* kDropped =
    "the recording %s misses %.1f s of sound, where writing fell behind the mixing";
constexpr const char* kResampled =
    "the recording %s holds sound mixed at %u Hz, resampled to its own %u Hz";

// The index of the software renderer in the list, -1 when it is not listed.
int32_t rendererIndex(const RecordingSupport& support, const sound::DeviceList& devices) {
    // The first listed entry whose identifier opens the renderer.
    for (int32_t i = 0; i < devices.count; ++i) {
        if (support.isSoftwareRenderer(devices.find(i)->guid)) return i;
    }
    return -1;
}

// Builds the refusal from the chosen device's displayed name and either the renderer's index or
// the note that none is listed.
std::string otherDevice(const RecordingSupport& support, const sound::DeviceList& devices,
                        int32_t device) {
    const int32_t renderer = rendererIndex(support, devices);
    const std::string where = renderer >= 0 ? format(kRendererIs, renderer) : kRendererMissing;
    return format(kOtherDevice, device, devices.find(device)->displayName.c_str(), where.c_str());
}

// Turns an errno-style code into the standard library's text for it.
std::string systemText(int error) {
    return std::generic_category().message(error);
}

}  // namespace

RunRecording::Started RunRecording::begin(const std::string& path, const RecordingSupport& support,
                                          const sound::DeviceList& devices, int32_t device) {
    // An empty function in the support means this sound system has no renderer. This is marked
    // refused, a usage error, unlike the file failures below.
    if (!support.isSoftwareRenderer || !support.tapRenderer) return {nullptr, kNoRenderer, true};
    const sound::DeviceInfo* entry = devices.find(device);
    if (entry == nullptr || !support.isSoftwareRenderer(entry->guid)) {
        return {nullptr, otherDevice(support, devices, device), true};
    }
    // The file takes its name only once the run is saved: a name that can never be created (a
    // missing folder, one too long for the file system) is said now, not after the run.
    if (const int error = platform::canCreateFile(path); error != platform::kNoError) {
        return {nullptr, format(kCannotRecord, path.c_str(), systemText(error).c_str()), false};
    }
    std::string reason;
    std::shared_ptr<record::WaveRecording> wave = record::WaveRecording::start(path, reason);
    if (!wave) return {nullptr, format(kCannotRecord, path.c_str(), reason.c_str()), false};
    // The renderer is tapped only after the recording has started, and the tap and this object
    // then share ownership of it.
    support.tapRenderer(wave);
    return {std::make_unique<RunRecording>(path, std::move(wave), support), {}, false};
}

RunRecording::RunRecording(std::string path, std::shared_ptr<record::WaveRecording> wave,
                           RecordingSupport support)
    : path_(std::move(path)), wave_(std::move(wave)), support_(std::move(support)) {}

RunRecording::~RunRecording() {
    // Untapping first stops the renderer from feeding a recording that is about to be discarded.
    untap();
    if (!ended_) wave_->discard();
}

void RunRecording::untap() {
    // The exchange makes tapRenderer(nullptr) happen once, whichever of keep, drop or the
    // destructor comes first.
    if (std::exchange(tapped_, false)) support_.tapRenderer(nullptr);
}

std::optional<std::string> RunRecording::news() {
    // takeEvent consumes the event, so each line is returned only once: by the progress thread or
    // by keep, not both.
    const std::optional<record::WaveRecording::Event> event = wave_->takeEvent();
    if (!event) return std::nullopt;
    // failed_ lets keep blame the failure during the run rather than summary.error. Any other kind
    // of event is taken as the size limit.
    if (event->kind == record::WaveRecording::Event::Kind::WriteFailed) {
        failed_ = true;
        return kPrefix + format(kWriteFailed, path_.c_str(), event->reason.c_str());
    }
    return kPrefix + format(kSizeLimit, path_.c_str(), event->seconds);
}

bool RunRecording::keep(std::ostream& out, std::ostream& err) {
    // Untapping before finish means no more sound arrives while the file is completed.
    untap();
    ended_ = true;
    // An event the progress line did not live to show is said here.
    if (const std::optional<std::string> line = news()) err << escapeControls(*line) << '\n';
    const record::WaveRecording::Summary summary = wave_->finish();
    if (!summary.kept) {
        const std::string why = failed_ ? kLostInRun : summary.error;
        err << kPrefix << escapeControls(format(kNotKept, path_.c_str(), why.c_str())) << '\n'
            << std::flush;
        return false;
    }
    out << escapeControls(format(kRecorded, path_.c_str())) << '\n' << std::flush;
    // rate > 0 guards the division; for example, 22050 dropped frames at 44100 Hz print 0.5 s.
    if (summary.droppedFrames > 0 && summary.rate > 0) {
        err << kPrefix
            << escapeControls(format(kDropped, path_.c_str(),
                                     static_cast<double>(summary.droppedFrames) / summary.rate))
            << '\n';
    }
    // One line for each mixing rate that had to be resampled to the file's rate.
    for (const uint32_t rate : summary.resampledRates) {
        err << kPrefix << escapeControls(format(kResampled, path_.c_str(), rate, summary.rate))
            << '\n';
    }
    err << std::flush;
    return true;
}

void RunRecording::drop(std::ostream& err) {
    untap();
    ended_ = true;
    // Nothing stays under the name, and the destructor will not discard it a second time because
    // ended_ is set.
    wave_->discard();
    err << kPrefix << escapeControls(format(kRunNotSaved, path_.c_str())) << '\n' << std::flush;
}

}  // namespace loadprobe::cli
