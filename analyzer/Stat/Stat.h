#pragma once

// The standard normal distribution (density, distribution function from a table of whole
// numbers plus midpoint integration, and its inverse by bisection) and the rejection of
// outlying high samples built on it. Plain C++.

#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace loadscope::stat {

// Where the analysis's message boxes go.
using MessageSink = std::function<void(const std::string& text)>;

// A distribution function: NormalProbability or NormalProbabilityReference.
using Distribution = double (*)(double x);

inline constexpr const char* kTestFailed = "Test Failed. Too many random data in : ";
inline constexpr const char* kTestFailedLimit = " in compare of limit ";
inline constexpr const char* kQuantileError = "Error in X function: ";
inline constexpr const char* kQuantileErrorEnd = " is out of range";

double NormalDensity(double x);
// The distribution function; bit for bit the value of NormalProbabilityReference.
double NormalProbability(double x);
// The straightforward integration loop, kept as the definition the fast one is held to.
double NormalProbabilityReference(double x);
// The x whose distribution value is p; an out-of-range p is reported once through message.
// After that report it returns the end of the bracket that p lies beyond (-10 or 10), or NaN
// for a NaN p, without looping.
double NormalQuantile(double p, const MessageSink& message,
                      Distribution probability = NormalProbability);

// Mean and sample standard deviation (divisor n - 1), summed in list order. The deviation of
// one value is 0. Both throw std::domain_error for no values: they divide by zero.
// Where that plain sum overflows (samples near the largest double), the figure is worked out
// again on the samples divided by the largest magnitude, the deviation also shifted by the
// first sample, so that a finite result is found whenever there is one and identical samples
// have no spread. Sets whose plain figures are finite never take that path.
double Mean(std::span<const double> values);
double StandardDeviation(std::span<const double> values);

inline constexpr const char* kNotFiniteStart = "The mean or standard deviation of ";
inline constexpr const char* kNotFiniteEnd = " is beyond the range of numbers";

// A set whose mean or standard deviation has no finite value; what() names the set.
struct NotFiniteError : std::range_error {
    using std::range_error::range_error;
};

// The name of a set in messages: "set 2 (DirectSound 2D, Software renderer)", numbered from 1.
std::string SetName(int number, const std::string& modeText, const std::string& deviceText);

// Throws NotFiniteError naming the set unless both figures are finite.
void RequireFinite(double mean, double standardDeviation, const std::string& setName);

// Removes, pass by pass, the samples too far above the mean, as the analysis does for one set;
// reports a set with too many as a failed test through message. A pass that finds every
// sample equal (one sample included) ends the rejection at once, with nothing removed and no
// message. No samples throw std::domain_error (see Mean).
void RejectOutliers(std::vector<double>& samples, const std::string& modeText,
                    const MessageSink& message, Distribution probability = NormalProbability);

}  // namespace loadscope::stat
