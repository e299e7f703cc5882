#pragma once

// The standard normal distribution (density, distribution function from a table of whole
// numbers plus midpoint integration, and its inverse by bisection) and the rejection of
// outlying high samples built on it. Plain C++.

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace loadscope::stat {

// Where the analysis's message boxes go.
using MessageSink = std::function<void(const std::string& text)>;

double NormalDensity(double x);
// The distribution function; bit for bit the value of NormalProbabilityReference.
double NormalProbability(double x);
// The straightforward integration loop, kept as the definition the fast one is held to.
double NormalProbabilityReference(double x);
// The x whose distribution value is p; an out-of-range p is reported once through message.
double NormalQuantile(double p, const MessageSink& message);

// Mean and sample standard deviation (divisor n - 1), summed in list order.
double Mean(std::span<const double> values);
double StandardDeviation(std::span<const double> values);

// Removes, pass by pass, the samples too far above the mean, as the analysis does for one set;
// reports a set with too many as a failed test through message.
void RejectOutliers(std::vector<double>& samples, const std::string& modeText,
                    const MessageSink& message);

}  // namespace loadscope::stat
