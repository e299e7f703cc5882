#pragma once

// The analyzer's model of one results file: every measurement ("ResultsSet") with its texts and
// its samples. The analyzer keeps two collections of it, the samples as loaded and the samples
// left after the rejection of outliers.

#include <span>
#include <string>
#include <vector>

namespace loadscope {

// One sample: the CPU utilization in percent.
struct TResult {
    double Value = 0.0;
};

// The samples of one set in document order, positions counted from 0.
class TResultsList {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    // Throws std::out_of_range outside 0 .. Count() - 1.
    const TResult& Items(int index) const;
    void Add(double value) { items_.push_back(TResult{value}); }
    std::vector<double> Values() const;
    // Replaces the content, keeping the order of values.
    void Assign(std::span<const double> values);

private:
    std::vector<TResult> items_;
};

// One measurement.
struct TResultsSet {
    std::string DeviceText;
    std::string BuffersText;
    std::string RateText;
    std::string ModeText;
    TResultsList Samples;

    int SampleCount() const { return Samples.Count(); }
    // Over the current samples; StandardDeviation of one sample is 0. Both throw
    // std::domain_error for no samples (they divide by zero).
    double Mean() const;
    double StandardDeviation() const;
};

// The sets of one file in document order; emptying it destroys them.
struct TResultsCollection {
    std::vector<TResultsSet> Sets;
};

}  // namespace loadscope
