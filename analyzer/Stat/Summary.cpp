/*
 * Rejects outliers from a set's samples, which are taken by value so the caller's vector is left
 * as it was, then summarizes what remains.
 */
#include "Stat/Summary.h"

namespace loadscope::stat {

SetSummary SummarizeSet(std::vector<double> samples, const std::string& modeText,
                        const MessageSink& message, Distribution probability) {
    SetSummary summary;
    summary.samplesRead = static_cast<int>(samples.size());
    // An empty set already throws std::domain_error here, before Mean is reached.
    RejectOutliers(samples, modeText, message, probability);
    summary.samplesRemoved = summary.samplesRead - static_cast<int>(samples.size());
    summary.mean = Mean(samples);
    summary.standardDeviation = StandardDeviation(samples);
    return summary;
}

}  // namespace loadscope::stat
