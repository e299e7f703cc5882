#pragma once

// What the analysis makes of one set's samples, as figures: the rejection of outliers, then
// the mean and standard deviation of what is left. The window's grid, loadscope-cli --compare
// and loadprobe-cli's batch table all reduce a set this one way, so they agree to the last bit.

#include <string>
#include <vector>

#include "Stat/Stat.h"

namespace loadscope::stat {

struct SetSummary {
    int samplesRead = 0;
    int samplesRemoved = 0;
    double mean = 0.0;               // of the samples left
    double standardDeviation = 0.0;  // of the samples left
};

// Rejects outliers from samples as the analysis does (messages through message) and
// summarizes the rest. No samples throw std::domain_error, as the analysis does.
SetSummary SummarizeSet(std::vector<double> samples, const std::string& modeText,
                        const MessageSink& message, Distribution probability = NormalProbability);

}  // namespace loadscope::stat
