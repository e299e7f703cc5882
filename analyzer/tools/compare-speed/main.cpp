// compare-speed: what loadscope-cli --compare costs on a thousand results files, each of five
// sets of 240 samples (two minutes at 500 ms), as a long night of batches leaves them.
//
//   compare-speed [--keep DIR] [Google Benchmark options, e.g. --benchmark_min_time=2]
//
// The files are written first, in the benchmark's own bytes (CR LF, four spaces per level,
// "%3.8f" samples), to a new folder that is removed afterwards, or to DIR and kept, so that the
// real program can be timed on the same files:
//
//   /usr/bin/time -v loadscope-cli --compare DIR/*.xml > /dev/null
//
// One run of CompareFiles is the whole comparison without the program's start: every file
// read, parsed, analysed and summarized one after the other, then the table written as TSV.
// DrawScalingChart/N is the picture of --plot-scaling (and the comparison window's chart) for
// N distinct (CPU, device, mode) lines of two sets each, and as many idle baselines, drawn on
// the offscreen platform.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "compare/Compare.h"
#include "compare/TableFormat.h"
#include "scaling/ScalingChart.h"

namespace {

namespace compare = loadscope::compare;

constexpr int kFiles = 1000;
constexpr int kSamples = 240;
constexpr int kSpikes = 4;  // outliers per set, well above the rest
constexpr std::array kSources = {8, 16, 24, 32, 64};
constexpr std::array<const char*, 2> kDevices = {"Software renderer (no output) (openal)",
                                                 "Built-in Audio Analog Stereo (openal)"};

struct ModeSpec {
    const char* mode;
    double idleLoad;   // %, with nothing playing
    double perSource;  // % per source
    double spread;     // standard deviation of the noise, %
};

constexpr ModeSpec kModes[] = {{"Empty CPU test", 1.2, 0.0, 0.3},
                               {"DirectSound 2D", 1.2, 0.06, 0.8},
                               {"DirectSound 3D software", 1.2, 0.5, 2.5},
                               {"DirectSound 3D hardware", 1.2, 0.12, 1.0},
                               {"DirectSound 3D + EAX", 1.2, 0.2, 1.5}};

std::string leaf(int depth, std::string_view name, std::string_view text) {
    std::string line(static_cast<size_t>(4 * depth), ' ');
    line.append("<").append(name).append(">").append(text).append("</").append(name);
    return line + ">\r\n";
}

std::string resultsSet(const ModeSpec& spec, const char* device, int sources,
                       std::mt19937& random) {
    const bool idle = spec.perSource == 0.0;
    std::normal_distribution<double> noise(spec.idleLoad + spec.perSource * sources, spec.spread);
    std::vector<double> samples(kSamples);
    for (double& sample : samples) sample = std::clamp(noise(random), 0.01, 100.0);
    std::uniform_int_distribution<int> where(0, kSamples - 1);
    for (int k = 0; k < kSpikes; ++k) {
        samples[static_cast<size_t>(where(random))] += 8.0 * spec.spread + 5.0;
    }
    std::string xml = "    <ResultsSet>\r\n";
    xml += leaf(2, "TestMode", spec.mode);
    xml += leaf(2, "DeviceName", device);
    xml += leaf(2, "nBuffers", idle ? "0" : std::to_string(sources));
    xml += leaf(2, "SampleRate", idle ? "0" : "44100");
    for (const double sample : samples) {
        std::array<char, 64> text{};
        std::snprintf(text.data(), text.size(), "%3.8f", sample);
        xml += "        <Result>\r\n" + leaf(3, "Data", text.data()) + "        </Result>\r\n";
    }
    return xml + "    </ResultsSet>\r\n";
}

std::string resultsFile(int index, std::mt19937& random) {
    const int sources = kSources[static_cast<size_t>(index) % kSources.size()];
    const char* device = kDevices[static_cast<size_t>(index / 500) % kDevices.size()];
    std::string xml =
        "<?xml version=\"1.0\" ?>\r\n"
        "<?xml:stylesheet type=\"text/xsl\" href=\"dataresults.xsl\"?>\r\n"
        "<TestResults>\r\n";
    xml += leaf(1, "Version", "Vestrel 3DSound: CPU Utilization test v 1.0 release");
    xml += leaf(1, "DateTime", "Saturday,12,December,2026, 22:21 40 PM");
    xml += leaf(1, "CPU", "Test Processor 2599.53 Mhz");
    xml += leaf(1, "Wave", "Using internal synth file pattern");
    for (const ModeSpec& spec : kModes) xml += resultsSet(spec, device, sources, random);
    return xml + "</TestResults>\r\n";
}

// Writes the thousand files and returns their paths, in name order.
std::vector<std::string> writeFiles(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    std::mt19937 random(20261212);
    std::vector<std::string> paths;
    for (int index = 0; index < kFiles; ++index) {
        std::array<char, 64> name{};
        std::snprintf(name.data(), name.size(), "Batch_VL3D_speed_%04d.xml", index);
        const std::filesystem::path path = folder / name.data();
        std::ofstream out(path, std::ios::binary);
        out << resultsFile(index, random);
        if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
        paths.push_back(path.string());
    }
    return paths;
}

std::vector<std::string>& files() {
    static std::vector<std::string> paths;
    return paths;
}

std::vector<compare::CompareRow> compareAll(const std::vector<std::string>& paths) {
    std::vector<compare::CompareRow> rows;
    for (const std::string& path : paths) {
        std::vector<compare::CompareRow> fileRows =
            compare::readCompareRows(path, [](const std::string&) {});
        rows.insert(rows.end(), fileRows.begin(), fileRows.end());
    }
    return rows;
}

void CompareFiles(benchmark::State& state) {
    size_t bytes = 0;
    for (auto _ : state) {
        const auto rows = compareAll(files());
        std::ostringstream table;
        compare::writeTable(table, compare::TableFormat::Tsv, rows);
        bytes = table.str().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["files"] = static_cast<double>(files().size());
    state.counters["table_bytes"] = static_cast<double>(bytes);
}

void ReadOneFile(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(compare::readCompareRows(files().front(), {}).size());
    }
}

void WriteTsvTable(benchmark::State& state) {
    const auto rows = compareAll(files());
    for (auto _ : state) {
        std::ostringstream table;
        compare::writeTable(table, compare::TableFormat::Tsv, rows);
        benchmark::DoNotOptimize(table.str().size());
    }
    state.counters["rows"] = static_cast<double>(rows.size());
}

// Rows of `lines` distinct devices on one processor, each measured at 8 and 16 sources, with
// the file's idle set: as many mode lines and baselines.
std::vector<compare::CompareRow> distinctLines(int lines) {
    std::vector<compare::CompareRow> rows;
    for (int line = 0; line < lines; ++line) {
        const std::string device = "Device " + std::to_string(line) + " (openal)";
        const std::string file = "Batch_" + std::to_string(line) + ".xml";
        for (const int sources : {0, 8, 16}) {
            compare::CompareRow row;
            row.file = file;
            row.cpu = "Test Processor 2599.53 Mhz";
            row.device = device;
            row.mode = sources == 0 ? compare::kIdleModeText : "DirectSound 3D software";
            row.sources = sources;
            row.sampleRate = sources == 0 ? 0 : 44100;
            row.mean = 1.2 + 0.5 * sources + 0.001 * line;
            row.standardDeviation = 0.3;
            rows.push_back(row);
        }
    }
    return rows;
}

void DrawScalingChart(benchmark::State& state) {
    const auto rows = distinctLines(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const QImage picture =
            loadscope::ui::renderScalingChart(rows, loadscope::ui::LoadAxis::Total);
        benchmark::DoNotOptimize(picture.constBits());
    }
    state.counters["rows"] = static_cast<double>(rows.size());
}

BENCHMARK(CompareFiles)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(ReadOneFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(WriteTsvTable)->Unit(benchmark::kMillisecond);
BENCHMARK(DrawScalingChart)
    ->Arg(30)
    ->Arg(300)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// --keep DIR, taken out of the arguments before Google Benchmark sees them.
std::string keptFolder(int& argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string_view(argv[i]) != "--keep") continue;
        const std::string folder = argv[i + 1];
        std::copy(argv + i + 2, argv + argc, argv + i);
        argc -= 2;
        return folder;
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    const std::string kept = keptFolder(argc, argv);
    // The chart is drawn as loadscope-cli draws it: offscreen, whatever display there is.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const std::filesystem::path folder = kept.empty()
                                             ? std::filesystem::temp_directory_path() /
                                                   ("compare-speed-" + std::to_string(::getpid()))
                                             : std::filesystem::path(kept);
    files() = writeFiles(folder);
    std::printf("%d files of %zu sets x %d samples in %s\n", kFiles, std::size(kModes), kSamples,
                folder.c_str());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (kept.empty()) std::filesystem::remove_all(folder);
    return 0;
}
