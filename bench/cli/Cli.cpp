#include "cli/Cli.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <optional>
#include <utility>

#include "ProjectVersion.h"
#include "app/DeviceReport.h"
#include "app/Program.h"
#include "app/RunFolder.h"
#include "cli/BatchTable.h"
#include "cli/CliOptions.h"
#include "cli/DeviceChoice.h"
#include "cli/ProgressPrinter.h"
#include "cli/SavedSets.h"
#include "engine/SessionIdleCounter.h"
#include "engine/TestMode.h"
#include "engine/Texts.h"
#include "platform/Folders.h"
#include "platform/Format.h"
#include "platform/StopSignals.h"
#include "platform/Terminal.h"
#include "sound/ClockProbe.h"
#include "sound/Texts.h"

namespace loadprobe::cli {

namespace {

// The program's version, then the version text its results files carry.
constexpr const char* kVersionLine = "loadprobe-cli %s (%s)";
constexpr const char* kCannotSaveHere = "cannot save results in this folder (%s): %s";
constexpr const char* kRunFileNamed =
    "%s %s is this folder's run log or one of its results files; name another file";
constexpr const char* kStreamNamed =
    "--record %s is where this program's standard output or standard error goes; name a file "
    "of its own";
constexpr const char* kOutputLost = "cannot write to standard output: %s";
constexpr const char* kPrefix = "loadprobe-cli: ";
constexpr const char* kStoppedInStartUp = "stopped by %s during start-up";
constexpr const char* kRunStopped = "run stopped by %s; the unfinished run is not saved";
constexpr const char* kStoppedAfterRun = "stopped by %s";
constexpr const char* kRateOutsideRange =
    "--rate %d is outside the sample rates of device %d: %u to %u Hz";
constexpr const char* kSourcesAtMaximum =
    "--buffers %d is more than device %d plays; using its maximum of %u";
constexpr const char* kNoSuchIndex = "there is no device %d (there are %d; see --list-devices)";
constexpr const char* kNameMissing = "--device '%s' names no device; the devices are:";
constexpr const char* kNameAmbiguous = "--device '%s' names more than one device:";
constexpr const char* kOnlyRenderer =
    "no sound server answered: device 0 is the software renderer, which mixes but plays "
    "nothing";
constexpr const char* kClockless =
    "device %d (%s) mixes %.1f times faster than real time: its output has no clock (an ALSA "
    "null or file device?) and every figure measured on it would only say how fast the mixer "
    "can go; --allow-clockless measures it anyway";
constexpr const char* kClockUnknown =
    "device %d (%s) cannot say how much it has mixed; not checked that it plays in real time";
constexpr const char* kBatchSkips3DSoftware =
    "--batch does not measure 3dsw (3D software); its passes measure the other modes asked for";
constexpr const char* kBatchOnly3DSoftware =
    "--batch does not measure 3dsw (3D software); ask for 2d, 3dhw or eax";
constexpr const char* kLoadFromProcessorTime =
    "load measured from the processor time of the idle counter threads";
constexpr const char* kRendererHasNoServer =
    "no server share: the software renderer mixes in this process, with no sound server";
constexpr const char* kNoServerShare = "no server share: %s";
constexpr const char* kServerShareOf = "server share from the processes %s";
constexpr const char* kServerShareLost = "server share not measured: %s";
constexpr const char* kLoadFromIterations =
    "load measured from the idle counter threads' iterations against the calibration (this "
    "system cannot read a thread's processor time)";
constexpr const char* kCountersInOwnSession =
    "idle counters ran in a helper process of their own session at the lowest session weight";
constexpr const char* kCountersInThisProcess =
    "idle counters ran in this process, as %s; a busy program of another session reads as less "
    "load than it is";
constexpr const char* kNoSessionGroups =
    "the kernel does not group sessions (kernel.sched_autogroup_enabled is not 1)";
constexpr const char* kWeightRefused = "the kernel refused the helper's session weight";
constexpr const char* kHelperFailed = "the helper process could not start";

int caughtSignal(const CliEnvironment& env) {
    return env.stopSignal != nullptr ? env.stopSignal->load() : 0;
}

// Says why the program ends early and gives the status a shell expects of that signal.
int stoppedExit(const CliEnvironment& env, const char* reason) {
    const int signal = caughtSignal(env);
    env.err << kPrefix << format(reason, platform::stopSignalName(signal)) << '\n' << std::flush;
    return platform::stopExitStatus(signal);
}

void listDevices(const sound::DeviceList& list, std::ostream& out) {
    for (int32_t i = 0; i < list.count; ++i) {
        const sound::DeviceInfo& d = *list.find(i);
        out << i << '\t' << platform::escapeControls(d.displayName) << '\t' << d.buffers << '\t'
            << d.buffers3d << '\t' << d.haveEAX1 << '\t' << d.haveEAX2 << '\t' << d.haveEAX3 << '\t'
            << d.haveEAX4 << '\n';
    }
}

// Picks the modes the window would leave checked and enabled for the device, or checks that
// the device serves the modes asked for. Returns an error line, empty when fine.
std::string settleModes(const CliOptions& o, const sound::DeviceInfo& d, engine::BenchSettings& s) {
    const bool hardware = d.buffers3d > 2;
    if (!o.modesGiven) {
        s.test3DHardware = hardware ? 1 : 0;
        s.test3DEax = d.haveEAX2 ? 1 : 0;
        return {};
    }
    if (s.test3DHardware && !hardware) {
        return format("device %d has %u hardware 3D buffers; 3dhw needs more than 2", s.device,
                      d.buffers3d);
    }
    if (s.test3DEax && !d.haveEAX2) {
        return format("device %d has no EAX 2 support; eax cannot run on it", s.device);
    }
    return {};
}

// The device resamples nothing outside its range, and the results file would record a rate
// that was never played: refused. Returns an error line, empty when fine.
std::string rateError(const engine::BenchSettings& s, const sound::DeviceInfo& d) {
    const auto rate = static_cast<uint32_t>(s.sampleRate);
    if (rate >= d.minSampleRate && rate <= d.maxSampleRate) return {};
    return format(kRateOutsideRange, s.sampleRate, s.device, d.minSampleRate, d.maxSampleRate);
}

// A batch never measures 3D software: asked for, it is said so, and refused when it is all that
// was asked for. Returns an error line, empty when the run goes on.
std::string batchModes(const CliOptions& o, const engine::BenchSettings& s, std::ostream& err) {
    if (!o.batch || !o.modesGiven || s.test3DSoftware == 0) return {};
    if (s.test2D == 0 && s.test3DHardware == 0 && s.test3DEax == 0) return kBatchOnly3DSoftware;
    err << kPrefix << kBatchSkips3DSoftware << '\n';
    return {};
}

// No mode plays more sources than there are slots or the device has voices: a larger count
// becomes the maximum, said once on standard error, so that the results file records what was
// played.
void capSources(engine::BenchSettings& s, const sound::DeviceInfo& d, std::ostream& err) {
    const uint32_t most = std::min(d.buffers, sound::kMaxBuffers);
    if (static_cast<uint32_t>(s.bufferCount) <= most) return;
    err << kPrefix << format(kSourcesAtMaximum, s.bufferCount, s.device, most) << '\n';
    s.bufferCount = static_cast<int32_t>(most);
}

// Before anything is measured, once per run: an output that mixes faster than real time is
// refused unless the user asked for it, and then the run log says so. Returns an error line,
// empty when the run goes on.
std::string clockError(const CliOptions& o, app::Program& program, sound::api::SoundSystem& sound,
                       const sound::DeviceInfo& d, std::ostream& err) {
    const sound::ClockCheck check = sound::ProbeDeviceClock(sound, d);
    const std::string name = platform::escapeControls(d.displayName);
    if (check.outcome == sound::ClockCheck::Outcome::Unknown && o.verbose) {
        err << kPrefix << format(kClockUnknown, o.settings.device, name.c_str()) << '\n';
    }
    if (check.outcome != sound::ClockCheck::Outcome::TooFast) return {};
    if (!o.allowClockless) return format(kClockless, o.settings.device, name.c_str(), check.speed);
    program.log().logLine(format(sound::text::kClocklessAllowed, check.speed));
    return {};
}

// Mode text, sources, sample rate, samples and mean load of one saved set.
std::string summaryLine(const TiXmlElement& set) {
    size_t samples = 0;
    double sum = 0;
    for (const std::string& text : sampleTexts(set)) {
        if (text.empty()) continue;
        sum += std::strtod(text.c_str(), nullptr);
        ++samples;
    }
    const auto text = [&set](const char* name) {
        return platform::escapeControls(childText(set, name));
    };
    return format("%s\t%s\t%s\t%zu\t%.2f", text(engine::text::kTestMode).c_str(),
                  text(engine::text::kBufferCount).c_str(), text(engine::text::kSampleRate).c_str(),
                  samples, samples ? sum / samples : 0.0);
}

// Names the columns of summaryLine and of the shares after it, once before the first saved set.
constexpr const char* kSummaryHeader =
    "mode\tsources\tsample_rate\tsamples\tmean_load_percent\tbenchmark_cpu_percent\t"
    "server_cpu_percent";

void printSaved(std::ostream& out, const engine::BenchSettings& s, const engine::ResultSets& sets,
                const SetShares& shares, const std::string& file, bool& headerShown) {
    if (!std::exchange(headerShown, true)) out << kSummaryHeader << '\n';
    for (const engine::TestMode mode : savedModes(s)) {
        out << summaryLine(sets[mode]) << shares.columns(mode) << '\n';
    }
    out << "Saved " << platform::escapeControls(file) << '\n' << std::flush;
}

// Standard output carries the results a script reads: once anything written there is lost
// (a full disk, a closed pipe), the command fails, whatever it was. Keeps the system's reason
// for the first loss.
class OutputWatch {
public:
    explicit OutputWatch(std::ostream& out) : out_(out) {}

    // After each flush of results.
    void check() {
        if (out_ || error_ != 0) return;
        error_ = errno != 0 ? errno : EIO;
    }
    // Flushes what is left; true when nothing was lost.
    bool flush() {
        check();  // a write that failed before the flush left its reason in errno
        errno = 0;
        out_.flush();
        check();
        return error_ == 0;
    }
    int error() const { return error_; }

private:
    std::ostream& out_;
    int error_ = 0;
};

int lostOutput(CliEnvironment& env, int error, int status) {
    env.err << kPrefix << format(kOutputLost, env.platform.errorText(error).c_str()) << '\n'
            << std::flush;
    return status == kExitOk ? kExitFailed : status;
}

// Where the idle counters ran, when the counter says: in a session of their own, or in this
// process and why.
void sayCounterPlacement(engine::IdlePlacement placement, std::ostream& err) {
    const char* reason = nullptr;
    switch (placement) {
        case engine::IdlePlacement::NotReported:
            return;
        case engine::IdlePlacement::OwnSession:
            err << kPrefix << kCountersInOwnSession << '\n';
            return;
        case engine::IdlePlacement::NoSessionGroups:
            reason = kNoSessionGroups;
            break;
        case engine::IdlePlacement::WeightRefused:
            reason = kWeightRefused;
            break;
        case engine::IdlePlacement::HelperFailed:
            reason = kHelperFailed;
            break;
    }
    err << kPrefix << format(kCountersInThisProcess, reason) << '\n';
}

// With --verbose, once the run has measured: where the idle counters ran and how the load
// meter measured idle time.
void sayLoadMeasure(const engine::IdleCounter& counter, std::ostream& err) {
    const engine::IdleMeasure measure = counter.idleMeasure();
    if (measure == engine::IdleMeasure::None) return;
    sayCounterPlacement(counter.placement(), err);
    err << kPrefix
        << (measure == engine::IdleMeasure::ProcessorTime ? kLoadFromProcessorTime
                                                          : kLoadFromIterations)
        << '\n'
        << std::flush;
}

// The readings of the shares beside each set, and what --verbose says of the server's column.
struct ShareSetup {
    SetShares::Readings readings;
    std::string note;
};

// This process's processor time less the idle counter threads' where they count in this
// process; nothing where their time cannot be read then. Counters of a helper process are no
// part of this process's time.
std::function<std::optional<uint64_t>()> benchmarkTime(const ShareSources& sources,
                                                       engine::IdleCounter& idleCounter) {
    if (!sources.processNs) return {};
    return [process = sources.processNs, &idleCounter]() -> std::optional<uint64_t> {
        if (!idleCounter.countsInThisProcess()) return process();
        uint64_t idleNs = 0;
        if (!idleCounter.idleTime(idleNs)) return std::nullopt;
        const uint64_t total = process();
        return total > idleNs ? total - idleNs : 0;
    };
}

// The server is looked for once, before the run: the software renderer has none, and a device
// of the system's is served by whichever server answers.
ShareSetup shareSetup(const CliEnvironment& env, const sound::DeviceInfo& device,
                      engine::IdleCounter& idleCounter) {
    ShareSetup setup{{env.shares.wallNs,
                      benchmarkTime(env.shares, idleCounter),
                      {},
                      env.platform.processorCount()},
                     {}};
    const auto& isRenderer = env.recording.isSoftwareRenderer;
    if (isRenderer && isRenderer(device.guid)) {
        setup.note = kRendererHasNoServer;
        return setup;
    }
    if (!env.shares.serverSearch) return setup;
    const platform::ServerSearch search = env.shares.serverSearch();
    platform::ServerProcesses server = platform::findServerProcesses(search);
    if (server.pids.empty()) {
        setup.note = format(kNoServerShare, server.why.c_str());
        return setup;
    }
    setup.note = format(kServerShareOf, server.server.c_str());
    setup.readings.serverNs = [procRoot = search.procRoot, pids = std::move(server.pids)] {
        return platform::readProcessClocks(procRoot, pids);
    };
    return setup;
}

// With --verbose, once the run has measured: where the server's share came from, or why it
// is not there.
void sayServerShare(const std::string& note, const SetShares& shares, std::ostream& err) {
    if (!note.empty()) err << kPrefix << platform::escapeControls(note) << '\n';
    if (!shares.serverFailure().empty()) {
        err << kPrefix
            << platform::escapeControls(format(kServerShareLost, shares.serverFailure().c_str()))
            << '\n';
    }
    err << std::flush;
}

// A saved run keeps its recording; a run that was not saved leaves none. False when a
// recording was asked for and is lost.
bool settleRecording(RunRecording* recording, bool saved, CliEnvironment& env) {
    if (recording == nullptr) return true;
    if (!saved) {
        recording->drop(env.err);
        return true;
    }
    return recording->keep(env.out, env.err);
}

// The files --report and --record write must be files of their own: not the run log or a
// results file a run here writes, and not where standard output or standard error goes.
// Returns an error line, empty when fine.
std::string outputNameError(const CliOptions& o, const CliEnvironment& env) {
    if (o.command == Command::Report && app::namesRunFile(o.reportFile)) {
        return format(kRunFileNamed, "--report", o.reportFile.c_str());
    }
    if (o.command != Command::Run || o.recordFile.empty()) return {};
    if (app::namesRunFile(o.recordFile)) {
        return format(kRunFileNamed, "--record", o.recordFile.c_str());
    }
    for (const int stream : {env.outDescriptor, env.errDescriptor}) {
        if (stream >= 0 && platform::namesOpenFile(o.recordFile, stream)) {
            return format(kStreamNamed, o.recordFile.c_str());
        }
    }
    return {};
}

// --report onto the program's own standard output or error (/dev/stdout, or the file it is
// redirected to) prints the report there: replacing the name would put a new file where
// /dev/stdout's link is, or leave the stream writing to a file no longer named. Null for a
// file of its own.
std::ostream* reportStream(const CliOptions& o, CliEnvironment& env) {
    if (env.outDescriptor >= 0 && platform::namesOpenFile(o.reportFile, env.outDescriptor)) {
        return &env.out;
    }
    if (env.errDescriptor >= 0 && platform::namesOpenFile(o.reportFile, env.errDescriptor)) {
        return &env.err;
    }
    return nullptr;
}

// A run that could not save would only say so after measuring for minutes: said at once.
int unsavableFolderExit(CliEnvironment& env) {
    const int error = platform::canCreateFilesIn(".");
    if (error == platform::kNoError) return kExitOk;
    env.err << kPrefix
            << platform::escapeControls(format(kCannotSaveHere, platform::currentFolder().c_str(),
                                               env.platform.errorText(error).c_str()))
            << '\n';
    return kExitFailed;
}

void sayCandidates(const sound::DeviceList& list, const std::vector<int32_t>& candidates,
                   std::ostream& err) {
    for (const int32_t i : candidates) {
        err << "  " << i << '\t' << platform::escapeControls(list.find(i)->displayName) << '\n';
    }
}

// The listed device that --device names, said on standard error when there is none (-1). A
// name picks one device or none: it never stands for another.
int32_t chosenDevice(const CliOptions& o, const sound::DeviceList& list, CliEnvironment& env) {
    if (o.deviceName.empty()) {
        const sound::DeviceInfo* device = list.find(o.settings.device);
        if (device == nullptr) {
            env.err << kPrefix
                    << format(kNoSuchIndex, o.settings.device, list.count < 0 ? 0 : list.count)
                    << '\n';
            return -1;
        }
        // Device 0 is the renderer only where no playback device was listed: a run that
        // takes it measures without a sound server, which is said (a report names its device).
        const auto& isRenderer = env.recording.isSoftwareRenderer;
        if (o.command == Command::Run && o.settings.device == 0 && isRenderer &&
            isRenderer(device->guid)) {
            env.err << kPrefix << kOnlyRenderer << '\n';
        }
        return o.settings.device;
    }
    const DeviceChoice choice = chooseDevice(list, o.deviceName);
    if (choice.index >= 0) return choice.index;
    const char* line = choice.ambiguous ? kNameAmbiguous : kNameMissing;
    env.err << kPrefix << platform::escapeControls(format(line, o.deviceName.c_str())) << '\n';
    sayCandidates(list, choice.candidates, env.err);
    return -1;
}

int runBenchmark(app::Program& program, CliHost& host, const CliOptions& o,
                 engine::BenchSettings settings, CliEnvironment& env, OutputWatch& output,
                 engine::IdleCounter& idleCounter, const sound::DeviceInfo& device,
                 RunRecording* recording) {
    const ShareSetup shareReadings = shareSetup(env, device, idleCounter);
    SetShares shares(shareReadings.readings);
    host.releaseConsole();
    program.enableMotion();
    int32_t result = 0;
    bool headerShown = false;
    bool saveFailed = false;
    BatchTable table;
    {
        ProgressPrinter printer(program.progress(), env.err, env.progressInPlace,
                                settings.durationSeconds, env.stopSignal, recording);
        host.holdBoxes();
        result = program.start(
            settings, o.batch, o.useExternalWave,
            [&](const engine::BenchSettings& s, const engine::ResultSets& sets,
                const std::string& file) {
                host.showHeldBoxes();
                printSaved(env.out, s, sets, shares, file, headerShown);
                output.check();
                if (o.batch) table.addPass(s, sets, file);
            },
            [&](const std::string& failure) {
                host.dropHeldBoxes();
                // On a terminal the progress line is still open: the reason takes a line of its
                // own.
                env.err << (env.progressInPlace ? "\n" : "") << kPrefix
                        << platform::escapeControlsInLines(failure) << '\n'
                        << std::flush;
                saveFailed = true;
            },
            [&shares](engine::TestMode mode, size_t taken) { shares.mark(mode, taken); });
        host.releaseBoxes();
    }
    if (o.verbose) {
        sayLoadMeasure(idleCounter, env.err);
        sayServerShare(shareReadings.note, shares, env.err);
    }
    if (result == engine::kRunStopped) {
        const int status = stoppedExit(env, kRunStopped);
        settleRecording(recording, false, env);
        return status;
    }
    const bool saved = result != 0 && !saveFailed;
    const bool recorded = settleRecording(recording, saved, env);
    output.check();
    // A signal after the last sample: the run is whole and saved, the program still ends as
    // the signal asked.
    if (caughtSignal(env) != 0) return stoppedExit(env, kStoppedAfterRun);
    // A batch that ran to its end sums up what its saved passes measured.
    if (result == 1 && !table.empty()) {
        table.print(env.out, env.err);
        output.check();
    }
    // A run whose results could not be saved (any pass of a batch) has lost its data; so has
    // one whose recording was lost.
    return saved && recorded ? kExitOk : kExitFailed;
}

int runCommand(const std::vector<std::string>& args, CliEnvironment& env, OutputWatch& output) {
    const ParseResult parsed = parseArguments(args);
    if (!parsed.options) {
        env.err << "loadprobe-cli: " << platform::escapeControls(parsed.error) << '\n';
        return kExitUsage;
    }
    const CliOptions& o = *parsed.options;
    if (env.routeLibraryMessages) env.routeLibraryMessages(o.verbose);
    if (o.command == Command::Help) {
        env.out << kUsage;
        return kExitOk;
    }
    if (o.command == Command::Version) {
        env.out << format(kVersionLine, project::kVersion, engine::text::kVersion) << '\n';
        return kExitOk;
    }

    if (const std::string error = outputNameError(o, env); !error.empty()) {
        env.err << kPrefix << platform::escapeControls(error) << '\n';
        return kExitUsage;
    }
    // A run holds its folder for its whole life; the commands that measure nothing neither
    // need the folder nor touch the previous run's log.
    if (o.command == Command::Run) {
        const app::FolderClaim claim = app::claimRunFolder(env.platform);
        if (claim.state == app::FolderClaim::State::Busy) {
            env.err << kPrefix
                    << platform::escapeControls(
                           app::busyFolderLine(claim, platform::currentFolder()))
                    << '\n';
            return kExitUsage;
        }
    }
    CliHost host(env.err, env.tone);
    if (!env.idleCounter) {
        env.idleCounter = std::make_unique<engine::SessionIdleCounter>(env.platform);
    }
    engine::IdleCounter& idleCounter = *env.idleCounter;
    app::Program program(env.platform, host, env.sound, std::move(env.idleCounter),
                         app::RunLogStart::OnBeginLog);
    // Start-up (enumeration, clock measurement) cannot be cut short; what follows it can.
    if (caughtSignal(env) != 0) return stoppedExit(env, kStoppedInStartUp);
    program.setStopRequest(env.stopSignal);
    const sound::DeviceList& list = program.device().devices();
    if (o.command == Command::ListDevices) {
        listDevices(list, env.out);
        return kExitOk;
    }
    const int32_t index = chosenDevice(o, list, env);
    if (index < 0) return kExitUsage;
    const sound::DeviceInfo* device = list.find(index);
    program.selectDevice(index);
    if (o.command == Command::Report) {
        std::ostream* stream = reportStream(o, env);
        const app::SavedReport report = stream != nullptr
                                            ? app::printDeviceReport(program, *stream)
                                            : app::writeDeviceReport(program, o.reportFile);
        if (!report.failure.empty()) {
            env.err << kPrefix << platform::escapeControlsInLines(report.failure) << '\n';
        }
        // The report cannot be cut short; the program still ends as the signal asked.
        if (caughtSignal(env) != 0) return stoppedExit(env, kStoppedAfterRun);
        return report.written ? kExitOk : kExitFailed;
    }
    engine::BenchSettings settings = o.settings;
    settings.device = index;
    std::string error = settleModes(o, *device, settings);
    if (error.empty()) error = rateError(settings, *device);
    if (error.empty()) error = batchModes(o, settings, env.err);
    if (error.empty()) error = clockError(o, program, env.sound, *device, env.err);
    if (!error.empty()) {
        env.err << kPrefix << error << '\n';
        return kExitUsage;
    }
    if (const int status = unsavableFolderExit(env); status != kExitOk) return status;
    // A batch sets its own source counts.
    if (!o.batch) capSources(settings, *device, env.err);
    std::unique_ptr<RunRecording> recording;
    if (!o.recordFile.empty()) {
        RunRecording::Started started =
            RunRecording::begin(o.recordFile, env.recording, list, settings.device);
        if (!started.recording) {
            env.err << kPrefix << platform::escapeControls(started.error) << '\n';
            return started.refused ? kExitUsage : kExitFailed;
        }
        recording = std::move(started.recording);
    }
    program.beginLog();
    return runBenchmark(program, host, o, settings, env, output, idleCounter, *device,
                        recording.get());
}

}  // namespace

int runCli(const std::vector<std::string>& args, CliEnvironment env) {
    OutputWatch output(env.out);
    const int status = runCommand(args, env, output);
    return output.flush() ? status : lostOutput(env, output.error(), status);
}

}  // namespace loadprobe::cli
