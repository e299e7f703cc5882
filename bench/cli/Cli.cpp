#include "cli/Cli.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

#include "app/DeviceReport.h"
#include "app/Program.h"
#include "cli/CliOptions.h"
#include "engine/TestMode.h"
#include "platform/Format.h"

namespace loadprobe::cli {

namespace {

constexpr const char* kVersion = "loadprobe-cli 1.0 (v 1.0 release)";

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
    if (s.test3DHardware && !hardware)
        return format("device %d has %u hardware 3D buffers; 3dhw needs more than 2", s.device,
                      d.buffers3d);
    if (s.test3DEax && !d.haveEAX2)
        return format("device %d has no EAX 2 support; eax cannot run on it", s.device);
    return {};
}

// Mode text, sources, sample rate, samples and mean load of one saved set.
std::string summaryLine(const TiXmlElement& set) {
    auto textOf = [&set](const char* name) -> std::string {
        const TiXmlElement* e = set.FirstChildElement(name);
        return e && e->GetText() ? e->GetText() : "";
    };
    size_t samples = 0;
    double sum = 0;
    for (const TiXmlElement* r = set.FirstChildElement("Result"); r;
         r = r->NextSiblingElement("Result")) {
        const TiXmlElement* data = r->FirstChildElement("Data");
        if (!data || !data->GetText()) continue;
        sum += std::strtod(data->GetText(), nullptr);
        ++samples;
    }
    return format("%s\t%s\t%s\t%zu\t%.2f", textOf("TestMode").c_str(), textOf("nBuffers").c_str(),
                  textOf("SampleRate").c_str(), samples, samples ? sum / samples : 0.0);
}

// Names the columns of summaryLine, once before the first saved set.
constexpr const char* kSummaryHeader = "mode\tsources\tsample_rate\tsamples\tmean_load_percent";

void printSaved(std::ostream& out, const engine::BenchSettings& s, const engine::ResultSets& sets,
                const std::string& file, bool& headerShown) {
    if (!std::exchange(headerShown, true)) out << kSummaryHeader << '\n';
    using engine::TestMode;
    const std::pair<TestMode, int32_t> modes[] = {
        {TestMode::Empty, 1},
        {TestMode::DirectSound2D, s.test2D},
        {TestMode::DirectSound3DSoftware, s.test3DSoftware},
        {TestMode::DirectSound3DHardware, s.test3DHardware},
        {TestMode::DirectSound3DEax, s.test3DEax}};
    for (const auto& [mode, flag] : modes)
        if (flag != 0) out << summaryLine(sets[mode]) << '\n';
    out << "Saved " << file << '\n' << std::flush;
}

// Shows on standard error what the run measures: redrawn in place on a terminal, one line per
// measurement otherwise. Reads the run's progress from its own thread.
class ProgressPrinter {
public:
    ProgressPrinter(const engine::RunProgress& progress, std::ostream& err, bool inPlace,
                    int32_t seconds)
        : progress_(progress), err_(err), inPlace_(inPlace), seconds_(seconds < 0 ? 0 : seconds) {
        thread_ = std::thread([this] { loop(); });
    }
    ~ProgressPrinter() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
        if (inPlace_ && shown_) err_ << '\n' << std::flush;
    }

private:
    void loop() {
        std::unique_lock lock(mutex_);
        while (!wake_.wait_for(lock, std::chrono::milliseconds(200), [this] { return done_; }))
            show();
    }

    void show() {
        const int32_t mode = progress_.mode.load();
        if (mode == engine::RunProgress::kIdle) return;
        const int32_t pass = progress_.batchPass.load();
        std::string what = pass > 0
                               ? format("pass %d/%d, ", pass, engine::RunProgress::kBatchPasses)
                               : std::string();
        what += engine::modeText(static_cast<engine::TestMode>(mode));
        if (mode != static_cast<int32_t>(engine::TestMode::Empty))
            what += format(" (%u sources)", progress_.sources.load());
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
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    bool shown_ = false;
    std::string last_;
    std::thread thread_;
};

int runBenchmark(app::Program& program, CliHost& host, const CliOptions& o,
                 engine::BenchSettings settings, CliEnvironment& env) {
    host.releaseConsole();
    program.enableMotion();
    int32_t result = 0;
    bool headerShown = false;
    {
        ProgressPrinter printer(program.progress(), env.err, env.progressInPlace,
                                settings.durationSeconds);
        result = program.start(
            settings, o.batch, o.useExternalWave,
            [&](const engine::BenchSettings& s, const engine::ResultSets& sets,
                const std::string& file) { printSaved(env.out, s, sets, file, headerShown); });
    }
    return result != 0 ? kExitOk : kExitFailed;
}

}  // namespace

int runCli(const std::vector<std::string>& args, CliEnvironment env) {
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
        env.out << kVersion << '\n';
        return kExitOk;
    }

    CliHost host(env.err, env.tone);
    app::Program program(env.platform, host, env.sound, std::move(env.idleCounter));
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
        return app::writeDeviceReport(program, o.reportFile) ? kExitOk : kExitFailed;
    }
    engine::BenchSettings settings = o.settings;
    if (const std::string error = settleModes(o, *device, settings); !error.empty()) {
        env.err << "loadprobe-cli: " << error << '\n';
        return kExitUsage;
    }
    return runBenchmark(program, host, o, settings, env);
}

}  // namespace loadprobe::cli
