// stat-speed: what the analysis of a results file costs with the straightforward integration
// loop and with the distribution function that resumes it from stored checkpoints.
//
//   stat-speed [Google Benchmark options, e.g. --benchmark_min_time=2]
//
// The file is five sets of 240 samples (two minutes at 500 ms) at the loads a benchmark run
// shows: an idle baseline near 1 %, sound modes from 4 % to 18 %, each with a few spikes. The
// analysis is the rejection of outliers on every set, as the load runs it. Before the
// benchmarks it times the first analysis in the process, which also builds the checkpoints of
// the segments it touches; the benchmarks then show the steady state.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "Stat/Stat.h"

namespace {

namespace stat = loadscope::stat;

struct SetSpec {
    const char* mode;
    double load;    // typical CPU load, %
    double spread;  // standard deviation of the noise, %
};

constexpr SetSpec kSets[] = {{"Empty CPU test", 1.2, 0.3},
                             {"DirectSound 2D", 4.0, 0.8},
                             {"DirectSound 3D software", 18.0, 2.5},
                             {"DirectSound 3D hardware", 6.0, 1.0},
                             {"DirectSound 3D + EAX", 9.5, 1.5}};
constexpr int kSamples = 240;
constexpr int kSpikes = 4;

struct ResultsSet {
    std::string mode;
    std::vector<double> samples;
};

std::vector<ResultsSet> makeFile() {
    std::mt19937 random(20031104);
    std::vector<ResultsSet> file;
    for (const SetSpec& spec : kSets) {
        std::normal_distribution<double> noise(spec.load, spec.spread);
        std::uniform_int_distribution<int> where(0, kSamples - 1);
        ResultsSet set{spec.mode, {}};
        for (int k = 0; k < kSamples; ++k) set.samples.push_back(std::max(0.01, noise(random)));
        for (int k = 0; k < kSpikes; ++k) set.samples[where(random)] += 8.0 * spec.spread + 5.0;
        file.push_back(std::move(set));
    }
    return file;
}

const std::vector<ResultsSet>& theFile() {
    static const std::vector<ResultsSet> file = makeFile();
    return file;
}

// Returns the samples left in all sets, so the work cannot be dropped.
size_t analyse(const std::vector<ResultsSet>& file, stat::Distribution probability) {
    size_t left = 0;
    for (const ResultsSet& set : file) {
        std::vector<double> samples = set.samples;
        stat::RejectOutliers(
            samples, set.mode, [](const std::string&) {}, probability);
        left += samples.size();
    }
    return left;
}

void AnalyseFile(benchmark::State& state, stat::Distribution probability) {
    const auto& file = theFile();
    size_t left = 0;
    for (auto _ : state) benchmark::DoNotOptimize(left = analyse(file, probability));
    state.counters["samples_left"] = static_cast<double>(left);
}

void Probability(benchmark::State& state, stat::Distribution probability) {
    // Arguments across the segments the analysis uses, fixed so both runs see the same ones.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> argument(-0.5, 7.5);
    std::vector<double> arguments(256);
    for (double& x : arguments) x = argument(random);
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(probability(arguments[next]));
        next = (next + 1) % arguments.size();
    }
}

BENCHMARK_CAPTURE(AnalyseFile, reference_loop, stat::NormalProbabilityReference)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AnalyseFile, checkpoints, stat::NormalProbability)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Probability, reference_loop, stat::NormalProbabilityReference)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Probability, checkpoints, stat::NormalProbability)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const auto& file = theFile();
    const auto start = std::chrono::steady_clock::now();
    const size_t left = analyse(file, stat::NormalProbability);
    const std::chrono::duration<double, std::milli> first =
        std::chrono::steady_clock::now() - start;
    std::printf(
        "first analysis in this process (checkpoints built): %.2f ms, %zu of %d samples left\n",
        first.count(), left, kSamples * static_cast<int>(std::size(kSets)));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
