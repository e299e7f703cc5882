#include "cli/Cli.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>
#include <utility>

#include "ProjectVersion.h"
#include "app/DeviceReport.h"
#include "app/Program.h"
#include "app/RunFolder.h"
#include "cli/BatchTable.h"
#include "cli/CliOptions.h"
#include "cli/SavedSets.h"
#include "engine/TestMode.h"
#include "engine/Texts.h"
#include "platform/Format.h"
#include "platform/StopSignals.h"

namespace loadprobe::cli {

namespace {

// The program's version, then the version text its results files carry.
constexpr const char* kVersionLine = "loadprobe-cli %s (%s)";
constexpr const char* kFolderBusy =
    "another run is using this folder (%s): its run log is held until that run ends; wait "
    "for it or run in another folder";
constexpr const char* kOutputLost = "cannot write to standard output: %s";
constexpr const char* kPrefix = "loadprobe-cli: ";
constexpr const char* kStoppedInStartUp = "stopped by %s during start-up";
constexpr const char* kRunStopped = "run stopped by %s; the unfinished run is not saved";
constexpr const char* kStoppedAfterRun = "stopped by %s";
constexpr const char* kRateOutsideRange =
    "--rate %d is outside the sample rates of device %d: %u to %u Hz";
constexpr const char* kSourcesAtMaximum =
    "--buffers %d is more than device %d plays; using its maximum of %u";
constexpr const char* kBatchSkips3DSoftware =
    "--batch does not measure 3dsw (3D software); its passes measure the other modes asked for";
constexpr const char* kBatchOnly3DSoftware =
    "--batch does not measure 3dsw (3D software); ask for 2d, 3dhw or eax";
constexpr const char* kLoadFromProcessorTime =
    "load measured from the processor time of the idle counter threads";
constexpr const char* kLoadFromIterations =
    "load measured from the idle counter threads' iterations against the calibration (this "
    "system cannot read a thread's processor time)";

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
        out << i << '\t' << d.displayName << '\t' << d.buffers << '\t' << d.buffers3d << '\t'
            << d.haveEAX1 << '\t' << d.haveEAX2 << '\t' << d.haveEAX3 << '\t' << d.haveEAX4 << '\n';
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

// No mode plays more sources than there are slots: a larger count becomes the maximum, said
// once on standard error, so that the results file records what was played.
void capSources(engine::BenchSettings& s, std::ostream& err) {
    if (static_cast<uint32_t>(s.bufferCount) <= sound::kMaxBuffers) return;
    err << kPrefix << format(kSourcesAtMaximum, s.bufferCount, s.device, sound::kMaxBuffers)
        << '\n';
    s.bufferCount = static_cast<int32_t>(sound::kMaxBuffers);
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
    return format("%s\t%s\t%s\t%zu\t%.2f", childText(set, engine::text::kTestMode).c_str(),
                  childText(set, engine::text::kBufferCount).c_str(),
                  childText(set, engine::text::kSampleRate).c_str(), samples,
                  samples ? sum / samples : 0.0);
}

// Names the columns of summaryLine, once before the first saved set.
constexpr const char* kSummaryHeader = "mode\tsources\tsample_rate\tsamples\tmean_load_percent";

void printSaved(std::ostream& out, const engine::BenchSettings& s, const engine::ResultSets& sets,
                const std::string& file, bool& headerShown) {
    if (!std::exchange(headerShown, true)) out << kSummaryHeader << '\n';
    for (const engine::TestMode mode : savedModes(s)) out << summaryLine(sets[mode]) << '\n';
    out << "Saved " << file << '\n' << std::flush;
}

// Shows on standard error what the run measures: redrawn in place on a terminal, one line per
// measurement otherwise. Reads the run's progress from its own thread. A stop request ends
// the line at once, so that whatever is said next starts on a line of its own.
class ProgressPrinter {
public:
    ProgressPrinter(const engine::RunProgress& progress, std::ostream& err, bool inPlace,
                    int32_t seconds, const std::atomic<int>* stop)
        : progress_(progress),
          err_(err),
          inPlace_(inPlace),
          seconds_(seconds < 0 ? 0 : seconds),
          stop_(stop) {
        thread_ = std::thread([this] { loop(); });
    }
    ~ProgressPrinter() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
        endLine();
    }

private:
    void loop() {
        std::unique_lock lock(mutex_);
        while (!wake_.wait_for(lock, std::chrono::milliseconds(200), [this] { return done_; })) {
            if (stop_ != nullptr && stop_->load() != 0) {
                endLine();
                return;
            }
            show();
        }
    }

    void endLine() {
        if (inPlace_ && std::exchange(shown_, false)) err_ << '\n' << std::flush;
    }

    void show() {
        const int32_t mode = progress_.mode.load();
        if (mode == engine::RunProgress::kIdle) return;
        const int32_t pass = progress_.batchPass.load();
        std::string what = pass > 0
                               ? format("pass %d/%d, ", pass, engine::RunProgress::kBatchPasses)
                               : std::string();
        what += engine::modeText(static_cast<engine::TestMode>(mode));
        if (mode != static_cast<int32_t>(engine::TestMode::Empty)) {
            what += format(" (%u sources)", progress_.sources.load());
        }
        if (inPlace_) {
            const uint32_t done = progress_.samplesTaken.load() / 2;
            err_ << "\r" << what << format(": %u of %d s", done, seconds_) << "\x1b[K"
                 << std::flush;
            shown_ = true;
        } else if (what != last_) {
            err_ << what << format(": %d s", seconds_) << '\n' << std::flush;
            last_ = what;
        }
    }

    const engine::RunProgress& progress_;
    std::ostream& err_;
    bool inPlace_;
    int32_t seconds_;
    const std::atomic<int>* stop_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    bool shown_ = false;
    std::string last_;
    std::thread thread_;
};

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

// With --verbose, once the run has measured: how the load meter measured idle time.
void sayLoadMeasure(const engine::IdleCounter& counter, std::ostream& err) {
    const engine::IdleMeasure measure = counter.idleMeasure();
    if (measure == engine::IdleMeasure::None) return;
    err << kPrefix
        << (measure == engine::IdleMeasure::ProcessorTime ? kLoadFromProcessorTime
                                                          : kLoadFromIterations)
        << '\n'
        << std::flush;
}

int runBenchmark(app::Program& program, CliHost& host, const CliOptions& o,
                 engine::BenchSettings settings, CliEnvironment& env, OutputWatch& output,
                 const engine::IdleCounter& idleCounter) {
    host.releaseConsole();
    program.enableMotion();
    int32_t result = 0;
    bool headerShown = false;
    bool saveFailed = false;
    BatchTable table;
    {
        ProgressPrinter printer(program.progress(), env.err, env.progressInPlace,
                                settings.durationSeconds, env.stopSignal);
        host.holdBoxes();
        result = program.start(
            settings, o.batch, o.useExternalWave,
            [&](const engine::BenchSettings& s, const engine::ResultSets& sets,
                const std::string& file) {
                host.showHeldBoxes();
                printSaved(env.out, s, sets, file, headerShown);
                output.check();
                if (o.batch) table.addPass(s, sets, file);
            },
            [&](const std::string& failure) {
                host.dropHeldBoxes();
                // On a terminal the progress line is still open: the reason takes a line of its
                // own.
                env.err << (env.progressInPlace ? "\n" : "") << failure << '\n' << std::flush;
                saveFailed = true;
            });
        host.releaseBoxes();
    }
    if (o.verbose) sayLoadMeasure(idleCounter, env.err);
    if (result == engine::kRunStopped) return stoppedExit(env, kRunStopped);
    // A signal after the last sample: the run is whole and saved, the program still ends as
    // the signal asked.
    if (caughtSignal(env) != 0) return stoppedExit(env, kStoppedAfterRun);
    // A batch that ran to its end sums up what its saved passes measured.
    if (result == 1 && !table.empty()) {
        table.print(env.out, env.err);
        output.check();
    }
    // A run whose results could not be saved (any pass of a batch) has lost its data.
    return result != 0 && !saveFailed ? kExitOk : kExitFailed;
}

int runCommand(const std::vector<std::string>& args, CliEnvironment& env, OutputWatch& output) {
    const ParseResult parsed = parseArguments(args);
    if (!parsed.options) {
        env.err << "loadprobe-cli: " << parsed.error << '\n';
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

    // A run holds its folder for its whole life; the commands that measure nothing neither
    // need the folder nor touch the previous run's log.
    if (o.command == Command::Run && app::claimRunFolder(env.platform) == app::FolderClaim::Busy) {
        env.err << kPrefix << format(kFolderBusy, std::filesystem::current_path().string().c_str())
                << '\n';
        return kExitUsage;
    }
    CliHost host(env.err, env.tone);
    if (!env.idleCounter) env.idleCounter = engine::makeThreadedIdleCounter(env.platform);
    const engine::IdleCounter& idleCounter = *env.idleCounter;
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
    const sound::DeviceInfo* device = list.find(o.settings.device);
    if (device == nullptr) {
        env.err << "loadprobe-cli: there is no device " << o.settings.device << " (there are "
                << (list.count < 0 ? 0 : list.count) << "; see --list-devices)\n";
        return kExitUsage;
    }
    program.selectDevice(o.settings.device);
    if (o.command == Command::Report) {
        const app::SavedReport report = app::writeDeviceReport(program, o.reportFile);
        if (!report.failure.empty()) env.err << report.failure << '\n';
        // The report cannot be cut short; the program still ends as the signal asked.
        if (caughtSignal(env) != 0) return stoppedExit(env, kStoppedAfterRun);
        return report.written ? kExitOk : kExitFailed;
    }
    engine::BenchSettings settings = o.settings;
    std::string error = settleModes(o, *device, settings);
    if (error.empty()) error = rateError(settings, *device);
    if (error.empty()) error = batchModes(o, settings, env.err);
    if (!error.empty()) {
        env.err << kPrefix << error << '\n';
        return kExitUsage;
    }
    // A batch sets its own source counts.
    if (!o.batch) capSources(settings, env.err);
    program.beginLog();
    return runBenchmark(program, host, o, settings, env, output, idleCounter);
}

}  // namespace

int runCli(const std::vector<std::string>& args, CliEnvironment env) {
    OutputWatch output(env.out);
    const int status = runCommand(args, env, output);
    return output.flush() ? status : lostOutput(env, output.error(), status);
}

}  // namespace loadprobe::cli
