/*
 * Builds a plain-text capability report for the program's current device and either writes it to a
 * file or prints it to a stream. deviceReportBytes reads the device's list entry and passes each
 * section through ReportWriter in the order the texts are laid out. It then appends a transfer
 * speed from MeasureTransferRate, which reopens the device, times the creation of up to 32
 * sources, and releases everything again. Both output functions sound the same short beep, and
 * only once the report has been built and, for a file, written.
 */
#include "app/DeviceReport.h"

#include <array>
#include <utility>

#include "app/Program.h"
#include "app/ReportTexts.h"
#include "engine/BenchLog.h"
#include "engine/PerfTimer.h"
#include "engine/Texts.h"
#include "platform/Format.h"
#include "signal/SynthPattern.h"
#include "sound/SoundMode.h"

namespace loadprobe::app {

namespace {

// Up to this many sources are created in one measurement, and this many slots are released
// afterwards, however many were actually made.
constexpr uint32_t kTransferSources = 32;
// The sample rate passed both when preparing the device and to every source created on it.
constexpr int32_t kTransferRate = 44100;
// The closing beep both report functions sound, passed to the host as a frequency and a duration
// in milliseconds.
constexpr uint32_t kReportBeepHz = 1000;
constexpr uint32_t kReportBeepMs = 10;

// The two values the measurement needs: mode goes to PrepareDevice and kind goes to each
// CreateSource.
struct TransferSetup {
    int32_t mode;
    int32_t kind;
};

// Devices with hardware 3D buffers are measured with sources that must lie in hardware.
TransferSetup transferSetupFor(const sound::DeviceInfo& info) {
    // The threshold matches the report's 3D feature line and speed label. With buffers3d 2 the
    // software setup is used; with 3 the hardware one is.
    return info.buffers3d <= 2
               ? TransferSetup{sound::kMode3DSoftware, sound::kMode3DSoftware}
               : TransferSetup{sound::kMode3DHardware, sound::kKindTransferHardware};
}

using CapsField = std::pair<const char*, uint32_t sound::DeviceCaps::*>;
using sound::DeviceCaps;

// The rates a buffer may have and the hardware's memory and speeds are figures OpenAL Soft
// has no answer for: the report says so rather than give the layer's own bounds or zeros.
constexpr std::array<CapsField, 2> kRateFields = {{
    {"dwMinSecondarySampleRate", &DeviceCaps::dwMinSecondarySampleRate},
    {"dwMaxSecondarySampleRate", &DeviceCaps::dwMaxSecondarySampleRate},
}};
constexpr std::array<CapsField, 6> kFreeFields = {{
    {"dwFreeHw3DAllBuffers", &DeviceCaps::dwFreeHw3DAllBuffers},
    {"dwFreeHw3DStaticBuffers", &DeviceCaps::dwFreeHw3DStaticBuffers},
    {"dwFreeHw3DStreamingBuffers", &DeviceCaps::dwFreeHw3DStreamingBuffers},
    {"dwFreeHwMixingAllBuffers", &DeviceCaps::dwFreeHwMixingAllBuffers},
    {"dwFreeHwMixingStaticBuffers", &DeviceCaps::dwFreeHwMixingStaticBuffers},
    {"dwFreeHwMixingStreamingBuffers", &DeviceCaps::dwFreeHwMixingStreamingBuffers},
}};
constexpr std::array<CapsField, 6> kMaxFields = {{
    {"dwMaxHwMixingAllBuffers", &DeviceCaps::dwMaxHwMixingAllBuffers},
    {"dwMaxHwMixingStaticBuffers", &DeviceCaps::dwMaxHwMixingStaticBuffers},
    {"dwMaxHwMixingStreamingBuffers", &DeviceCaps::dwMaxHwMixingStreamingBuffers},
    {"dwMaxHw3DAllBuffers", &DeviceCaps::dwMaxHw3DAllBuffers},
    {"dwMaxHw3DStaticBuffers", &DeviceCaps::dwMaxHw3DStaticBuffers},
    {"dwMaxHw3DStreamingBuffers", &DeviceCaps::dwMaxHw3DStreamingBuffers},
}};
constexpr std::array<CapsField, 5> kMiscFields = {{
    {"dwFreeHwMemBytes", &DeviceCaps::dwFreeHwMemBytes},
    {"dwTotalHwMemBytes", &DeviceCaps::dwTotalHwMemBytes},
    {"dwMaxContigFreeHwMemBytes", &DeviceCaps::dwMaxContigFreeHwMemBytes},
    {"dwUnlockTransferRateHwBuffers", &DeviceCaps::dwUnlockTransferRateHwBuffers},
    {"dwPlayCpuOverheadSwBuffers", &DeviceCaps::dwPlayCpuOverheadSwBuffers},
}};

// Collects the pieces as they are stored: the report reaches its file in one step, whole.
class ReportWriter {
public:
    // Each piece passes through engine::storedText before it is appended, so bytes_ holds the
    // report in its stored form rather than the formatted text as is.
    void piece(const std::string& text) { bytes_ += engine::storedText(text); }
    void choice(bool yes, const char* whenYes, const char* whenNo) {
        piece(yes ? whenYes : whenNo);
    }
    template <size_t N>
    void unknownFields(const char* heading, const std::array<CapsField, N>& table) {
        piece(heading);
        // Every listed field gets the unknown line whatever the device reported for it, with the
        // field's name filling kUnknownLine.
        for (const auto& field : table) piece(format(text::kUnknownLine, field.first));
    }
    // A figure of the output, or "unknown" where the device gave none (0).
    void figure(const char* line, const char* name, uint32_t value) {
        // For example, mixingRate 48000 gives "  Mixing rate 48000 Hz ", while 0 gives "  Mixing
        // rate unknown ".
        piece(value != 0 ? format(line, value) : format(text::kUnknownLine, name));
    }
    template <size_t N>
    void fields(const char* heading, const DeviceCaps& caps,
                const std::array<CapsField, N>& table) {
        // A null heading lets a table continue the previous section without a heading line.
        if (heading) piece(heading);
        for (const auto& [name, field] : table) {
            // Each member pointer reads one field of caps, and the value is cast to int to match
            // the %d in kCapsLine.
            piece(format(text::kCapsLine, name, static_cast<int>(caps.*field)));
        }
    }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

}  // namespace

float transferRateFor(uint64_t elapsedMs) {
    // The pattern's size in MiB: its byte count divided by 2^20.
    const double mebibytes = static_cast<double>(signal::kPatternBytes) / (1 << 20);
    // A zero reading would divide by zero, so it counts as 1 ms.
    const uint64_t ms = elapsedMs == 0 ? 1 : elapsedMs;
    // MiB per millisecond times 1000 gives MiB per second. For a pattern of 262144 bytes timed at
    // 125 ms, 0.25 / 125 * 1000 = 2.0.
    return static_cast<float>(mebibytes / static_cast<double>(ms) * 1000.0);
}

std::optional<float> MeasureTransferRate(Program& program, int32_t device) {
    sound::TestDevice& td = program.device();
    // The setup is chosen from the current device's list entry, while device is the index actually
    // prepared. With no entry there is no measurement.
    const sound::DeviceInfo* info = td.devices().find(td.currentDevice());
    if (info == nullptr) return std::nullopt;
    const TransferSetup setup = transferSetupFor(*info);
    try {
        td.PrepareDevice(0, device, kTransferRate, setup.mode);
        // PrepareDevice can leave no device open without throwing. That case is released and
        // reported as no result.
        if (!td.deviceOpen()) {
            td.ReleaseDevice();
            return std::nullopt;
        }
        engine::PerfTimer timer(program.platform());
        // Only source creation is timed; releasing comes after the stopwatch stops.
        timer.startStopwatch();
        program.log().logLine(format(text::kCreatingBuffers, static_cast<int>(kTransferSources)));
        const std::vector<uint8_t>& pattern = td.pattern();
        for (uint32_t slot = 0; slot < kTransferSources; ++slot) {
            if (td.CreateSource(slot, static_cast<uint32_t>(pattern.size()), pattern.data(),
                                kTransferRate, setup.kind) != 1) {
                // The first source that fails ends the loop, but the time taken so far is still
                // turned into a rate.
                break;
            }
        }
        timer.stopStopwatch();
        program.log().logLine(format(text::kReleasingBuffers, static_cast<int>(kTransferSources)));
        // All 32 slots are released, including any the loop never reached.
        for (uint32_t slot = 0; slot < kTransferSources; ++slot) td.ReleaseSource(slot);
        td.ReleaseDevice();
        return transferRateFor(static_cast<uint64_t>(timer.elapsedTime()));
    } catch (...) {
        // Any exception during preparation, creation or release still releases the device before
        // giving up.
        td.ReleaseDevice();
        return std::nullopt;
    }
}

std::optional<std::string> deviceReportBytes(Program& program) {
    sound::TestDevice& td = program.device();
    const int32_t index = td.currentDevice();
    const sound::DeviceInfo* info = td.devices().find(index);
    if (info == nullptr) return std::nullopt;
    // Everything but the speed comes from the device list as read at start-up.
    const sound::DeviceInfo d = *info;
    ReportWriter out;
    out.piece(format(text::kDevice, d.displayName.c_str()));
    out.piece(text::kFeatures);
    out.choice(d.buffers3d > 2, text::k3DYes, text::k3DNo);
    out.choice(d.buffers > 2, text::k2DYes, text::k2DNo);
    out.choice(d.haveEAX1, text::kEax1Yes, text::kEax1No);
    out.choice(d.haveEAX2, text::kEax2Yes, text::kEax2No);
    out.choice(d.haveEAX3, text::kEax3Yes, text::kEax3No);
    out.choice(d.haveEAX4, text::kEax4Yes, text::kEax4No);
    out.piece(text::kOutput);
    // An empty module name prints "  Backend unknown" in place of a backend line with nothing in
    // it.
    out.piece(d.module.empty() ? format(text::kUnknownLine, text::kBackendName)
                               : format(text::kBackend, d.module.c_str()));
    out.figure(text::kMixingRate, text::kMixingRateName, d.output.mixingRate);
    out.figure(text::kPeriod, text::kPeriodName, d.output.periodFrames);
    out.figure(text::kSources, text::kSourcesName, d.output.voices);
    out.unknownFields(text::kRates, kRateFields);
    out.fields(text::kFreeStats, d.caps, kFreeFields);
    out.fields(text::kMaxStats, d.caps, kMaxFields);
    out.unknownFields(text::kMiscStats, kMiscFields);
    // The current device's index is measured. The label uses the same buffers3d > 2 test as
    // transferSetupFor, so it names the setup that was timed.
    if (const std::optional<float> speed = MeasureTransferRate(program, index)) {
        out.piece(format(text::kSpeed, d.buffers3d > 2 ? text::kHardware : text::kSoftware,
                         static_cast<double>(*speed)));
    } else {
        out.piece(text::kSpeedError);
    }
    return out.bytes();
}

SavedReport writeDeviceReport(Program& program, const std::string& file) {
    const std::optional<std::string> bytes = deviceReportBytes(program);
    // An unlisted device returns written false with an empty failure text, which callers can tell
    // apart from a write error.
    if (!bytes) return {};
    // Written whole or not at all: an existing report is replaced only by a complete one.
    platform::Platform& platform = program.platform();
    // The whole byte string goes to writeFile in one call, and the platform turns its error number
    // into the reason on the failure line.
    if (const int error = platform.writeFile(file, *bytes); error != platform::kNoError) {
        return {false, format(engine::text::kCannotSaveBecause, file.c_str(),
                              platform.errorText(error).c_str())};
    }
    // The beep only follows a successful write.
    program.host().beep(kReportBeepHz, kReportBeepMs);
    return {true, {}};
}

SavedReport printDeviceReport(Program& program, std::ostream& stream) {
    const std::optional<std::string> bytes = deviceReportBytes(program);
    if (!bytes) return {};
    // The report is flushed before the beep. The stream's state is not checked, and written is
    // true regardless.
    stream << *bytes << std::flush;
    program.host().beep(kReportBeepHz, kReportBeepMs);
    return {true, {}};
}

}  // namespace loadprobe::app
