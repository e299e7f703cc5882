#include "Stat/Stat.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <system_error>

namespace loadscope::stat {

namespace {

constexpr double kStep = 0.00001;
constexpr double kHalfStep = 0.000005;
constexpr double kTwoPi = 6.283185307179586;

// The distribution function at the whole numbers -8 to 6; the integration starts from these.
constexpr int kFirstWhole = -8;
constexpr int kEndWhole = 7;  // from here on the value is 1
constexpr std::array<double, kEndWhole - kFirstWhole> kWholeValues = {
    6.6134e-16,  1.28808e-12, 9.90122e-10, 2.87105e-07, 3.1686e-05,
    0.001349967, 0.022750062, 0.15865526,  0.5,         0.84134474,
    0.977249938, 0.998650033, 0.999968314, 0.999999713, 0.999999999};

constexpr double kBracketLow = -10.0;
constexpr double kBracketHigh = 10.0;
constexpr double kTolerance = 0.00001;

constexpr double kLevel = 0.95;
constexpr double kFailureFraction = 0.1;

// One midpoint step of the integration. The reference loop and the segment tables below both
// run exactly this code, so their sums agree to the last bit.
inline void integrationStep(double& base, double& start) {
    base += NormalDensity(start + kHalfStep) * kStep;
    start += kStep;
}

// The integration from one whole number k to the next visits the same start values whatever
// the argument, so the running state after step i depends only on k and i. A segment runs that
// loop once and keeps the state of every kCheckpointStride-th step; an argument then resumes
// the very same loop from the last checkpoint whose start still lies below it, so the steps,
// and the comparisons that end them, are the loop's own. With 64 a whole segment holds about
// 1,600 checkpoints (25 KB; all 15 segments 375 KB) and a call costs at most 64 density
// evaluations against up to 100,000: keeping every step (1.6 MB per segment) would buy little.
// The checkpoints are built only as far as an argument has asked, so the first analysis in a
// process pays about one loop per segment it touches, not whole segments.
constexpr int kCheckpointStride = 64;

struct IntegrationState {
    double start;
    double base;
};

class Segment {
public:
    double probability(int whole, double x) {
        IntegrationState state = checkpointBelow(whole, x);
        do {
            integrationStep(state.base, state.start);
        } while (state.start < x);
        return state.base;
    }

private:
    // The last checkpoint with start < x, or the first one when there is none (x == whole:
    // the loop still takes its first step from there).
    IntegrationState checkpointBelow(int whole, double x) {
        const std::lock_guard lock(mutex_);
        if (checkpoints_.empty()) {
            checkpoints_.push_back({static_cast<double>(whole), kWholeValues[whole - kFirstWhole]});
        }
        while (!complete_ && checkpoints_.back().start < x) extend(whole);
        const auto past =
            std::partition_point(checkpoints_.begin(), checkpoints_.end(),
                                 [x](const IntegrationState& state) { return state.start < x; });
        return past == checkpoints_.begin() ? checkpoints_.front() : *std::prev(past);
    }

    // One more stride of the loop, or up to the first start at or past the next whole number,
    // beyond which no argument of this segment lies.
    void extend(int whole) {
        const double end = static_cast<double>(whole + 1);
        IntegrationState state = checkpoints_.back();
        for (int step = 0; step < kCheckpointStride && !complete_; ++step) {
            integrationStep(state.base, state.start);
            complete_ = !(state.start < end);
        }
        checkpoints_.push_back(state);
    }

    std::mutex mutex_;
    std::vector<IntegrationState> checkpoints_;  // start strictly increasing
    bool complete_ = false;
};

Segment& segmentOf(int whole) {
    static std::array<Segment, kEndWhole - kFirstWhole> segments;
    return segments[whole - kFirstWhole];
}

std::string generalNumber(double value) {
    std::array<char, 64> text{};
    const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value,
                                            std::chars_format::general, 15);
    return error == std::errc() ? std::string(text.data(), end) : std::string("?");
}

// The double-to-float conversion of the hardware (round to nearest, overflow to infinity),
// written out: the language leaves a value beyond the float range undefined.
float toSingle(double value) {
    constexpr double kFloatMax = std::numeric_limits<float>::max();
    // Halfway between the largest float and 2^128: from here on the value rounds to infinity.
    constexpr double kOverflow = 0x1.ffffffp127;
    if (std::isnan(value) || std::fabs(value) <= kFloatMax) return static_cast<float>(value);
    const float magnitude = std::fabs(value) >= kOverflow ? std::numeric_limits<float>::infinity()
                                                          : std::numeric_limits<float>::max();
    return std::signbit(value) ? -magnitude : magnitude;
}

// Samples x with x - m > limit: too far above the mean. Below the mean nothing is an outlier.
struct OutlierRule {
    float mean;
    double limit;
    bool operator()(double x) const { return x - mean > limit; }
};

// Every sample the same value: an idle machine's floor, or a set of one sample. There is
// nothing to reject, and the rule below would see outliers everywhere: the single-precision
// mean of such a series can lie just below every sample while the deviation is next to zero.
// An empty set is not steady, so that its mean still fails.
bool isSteady(std::span<const double> samples) {
    return !samples.empty() &&
           std::ranges::adjacent_find(samples, std::ranges::not_equal_to{}) == samples.end();
}

OutlierRule outlierRule(std::span<const double> samples, Distribution probability,
                        const MessageSink& message) {
    const float m = toSingle(Mean(samples));
    const float s = toSingle(StandardDeviation(samples));
    const double P = probability(m);
    const double p = P + (1.0 - P) * kLevel;
    return OutlierRule{m, NormalQuantile(p, message, probability) * s};
}

bool allFinite(std::span<const double> values) {
    return std::ranges::all_of(values, [](double value) { return std::isfinite(value); });
}

// The largest magnitude; non-zero for a set whose plain sums overflowed.
double largestMagnitude(std::span<const double> values) {
    double largest = 0.0;
    for (const double value : values) largest = std::max(largest, std::fabs(value));
    return largest;
}

// The mean of samples whose plain sum overflows: each divided by the largest magnitude first,
// so that the sum stays within n and the mean within that magnitude.
double scaledMean(std::span<const double> values) {
    const double scale = largestMagnitude(values);
    double sum = 0.0;
    for (const double value : values) sum += value / scale;
    return sum / static_cast<double>(values.size()) * scale;
}

// The deviation of samples whose plain squares overflow. The deviation does not change when
// every sample is shifted by the same amount: shifted by the first sample (identical samples
// become exact zeros) and divided by the largest magnitude (each difference within 2), the sum
// of squares cannot overflow; only a spread truly beyond the largest double stays infinite.
double scaledDeviation(std::span<const double> values) {
    const double scale = largestMagnitude(values);
    const double first = values.front() / scale;
    std::vector<double> shifted;
    shifted.reserve(values.size());
    for (const double value : values) shifted.push_back(value / scale - first);
    double sum = 0.0;
    for (const double value : shifted) sum += value;
    const double mean = sum / static_cast<double>(shifted.size());
    double squares = 0.0;
    for (const double value : shifted) squares += (value - mean) * (value - mean);
    return std::sqrt(squares / static_cast<double>(shifted.size() - 1)) * scale;
}

double plainMean(std::span<const double> values) {
    double sum = 0.0;
    for (const double value : values) sum += value;
    return sum / static_cast<double>(values.size());
}

}  // namespace

double NormalDensity(double x) {
    return std::exp(-x * x * 0.5) / std::sqrt(kTwoPi);
}

double NormalProbabilityReference(double x) {
    double start = x;
    double base = 1.0;  // x >= 7, and NaN
    if (x < kFirstWhole) {
        base = 0.0;
    } else if (x < kEndWhole) {
        start = std::floor(x);
        base = kWholeValues[static_cast<int>(start) - kFirstWhole];
    }
    do {
        integrationStep(base, start);
    } while (start < x);
    return base;
}

double NormalProbability(double x) {
    if (x >= kFirstWhole && x < kEndWhole) {
        const int whole = static_cast<int>(std::floor(x));
        return segmentOf(whole).probability(whole, x);
    }
    // Outside the table the loop starts at x itself and stops after its one step.
    return NormalProbabilityReference(x);
}

double NormalQuantile(double p, const MessageSink& message, Distribution probability) {
    double lo = kBracketLow;
    double hi = kBracketHigh;
    for (;;) {
        const double mid = (lo + hi) * 0.5;
        const double flo = probability(lo);
        const double fhi = probability(hi);
        const double fmid = probability(mid);
        if (flo <= p && p <= fmid) {
            hi = mid;
        } else if (fmid < p && p <= fhi) {
            lo = mid;
        }
        // The bracket only ever narrows to values that still enclose p, so an out-of-range p
        // shows here, on the first round, and would never move the bracket: report it once.
        if (!(flo <= p && p <= fhi)) {
            message(kQuantileError + generalNumber(p) + kQuantileErrorEnd);
            if (p < flo) return lo;
            if (p > fhi) return hi;
            return p;  // NaN
        }
        if (!(std::fabs(flo - fhi) > kTolerance)) break;
    }
    return (lo + hi) * 0.5;
}

double Mean(std::span<const double> values) {
    if (values.empty()) throw std::domain_error("mean of no samples");
    const double mean = plainMean(values);
    if (std::isfinite(mean) || !allFinite(values)) return mean;
    return scaledMean(values);
}

double StandardDeviation(std::span<const double> values) {
    // One sample has no spread; the benchmark writes such sets by design. The divisor n - 1
    // would make it 0 / 0.
    if (values.size() == 1) return 0.0;
    const double mean = Mean(values);
    double sum = 0.0;
    for (const double value : values) sum += std::pow(value - mean, 2.0);
    const double deviation = std::sqrt(sum / static_cast<double>(values.size() - 1));
    if (std::isfinite(deviation) || !allFinite(values)) return deviation;
    return scaledDeviation(values);
}

std::string SetName(int number, const std::string& modeText, const std::string& deviceText) {
    return "set " + std::to_string(number) + " (" + modeText + ", " + deviceText + ")";
}

void RequireFinite(double mean, double standardDeviation, const std::string& setName) {
    if (!std::isfinite(mean) || !std::isfinite(standardDeviation)) {
        throw NotFiniteError(kNotFiniteStart + setName + kNotFiniteEnd);
    }
}

void RejectOutliers(std::vector<double>& samples, const std::string& modeText,
                    const MessageSink& message, Distribution probability) {
    const int n0 = static_cast<int>(samples.size());
    // Both products lie just above the exact tenth and twentieth; truncated as computed.
    const int failureLimit = static_cast<int>(n0 * kFailureFraction);
    const int removalLimit = static_cast<int>(n0 * (1.0 - kLevel));
    int total = 0;
    for (;;) {
        if (isSteady(samples)) return;
        const OutlierRule outlier = outlierRule(samples, probability, message);
        const int found = static_cast<int>(std::count_if(samples.begin(), samples.end(), outlier));
        total += found;
        if (total > failureLimit) {
            message(kTestFailed + modeText + " - " + std::to_string(total) + kTestFailedLimit +
                    std::to_string(n0));
            return;
        }
        if (total >= removalLimit || found == 0) return;
        std::erase_if(samples, outlier);
    }
}

}  // namespace loadscope::stat
