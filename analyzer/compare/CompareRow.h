#pragma once

// One measured set of one results file as the comparison of files lists it: where it comes
// from, what was played, and its figures after the rejection of outliers.

#include <cstdint>
#include <optional>
#include <string>

namespace loadscope::compare {

// The mode text of the set measured with nothing playing: the file's idle baseline.
inline constexpr const char* kIdleModeText = "Empty CPU test";

struct CompareRow {
    std::string file;        // the path as given
    std::string cpu;         // the file's CPU line
    std::string device;      // the set's device name
    std::string mode;        // the set's mode text
    int32_t sources = 0;     // nBuffers; 0 for the idle set
    int32_t sampleRate = 0;  // 0 for the idle set
    int samplesRead = 0;
    int samplesRemoved = 0;
    double mean = 0.0;  // after rejection, percent
    double standardDeviation = 0.0;
    // The mean minus the mean of the same file's idle set: the cost of the sound itself.
    // Empty for the idle set itself and in a file that has none.
    std::optional<double> net;

    bool isIdle() const { return mode == kIdleModeText; }
};

}  // namespace loadscope::compare
