#pragma once

// What the scaling chart draws, worked out from the rows of the comparison: the lines with their
// points, each file's marker and error bar, and the ranges of both axes. No Qt here.

#include <span>
#include <string>
#include <vector>

#include "compare/CompareRow.h"

namespace loadscope::ui {

// Total: the mean load of each set. Net: the mean minus the file's idle baseline (sets without
// a net value are left out, and no baseline is drawn).
enum class LoadAxis { Total, Net };

struct ScalingPoint {
    double sources = 0;
    double load = 0;
};

// One set's figure on its line: the marker and an error bar of one standard deviation.
struct ScalingMark {
    double sources = 0;
    double load = 0;
    double deviation = 0;
};

struct ScalingLine {
    std::string name;  // the legend's entry
    bool baseline = false;
    // Sorted by sources; where several files share a number of sources, the mean of their loads.
    std::vector<ScalingPoint> points;
    std::vector<ScalingMark> marks;  // one per set, in the order of the rows; none on a baseline
};

// The processor of a file's CPU line: the line without the clock measured at the program's
// start ("Test Processor 2599.53 Mhz" is "Test Processor"); a line of any other form is the
// processor's name as it stands.
std::string processorName(const std::string& cpuLine);

// One line per (processor, device, mode) of the measured sets in order of first appearance,
// then for Total one idle baseline per (processor, device); the processor is the CPU line's
// processorName, so runs on one machine share their lines whatever clock each measured. An
// idle set is drawn at its file's number of sources, taken from the file's other sets; a file
// with nothing but an idle set has no such number and is left out.
std::vector<ScalingLine> scalingLines(std::span<const compare::CompareRow> rows, LoadAxis axis);

// An axis's range and the distance between its ticks.
struct AxisScale {
    double min = 0;
    double max = 1;
    double step = 1;
};

// From 0 to one step beyond the largest number of sources, in steps of a power of two that suit
// the batch's counts (8, 16, 24, 32, ...), at most about eight of them.
AxisScale sourcesScale(std::span<const ScalingLine> lines);

// From 0 (or, for Net, below the lowest load less its deviation) to a round value above the
// highest load plus its deviation, at least to 1 and for Total at most to 100; steps of 1, 2 or
// 5 times a power of ten.
AxisScale loadScale(std::span<const ScalingLine> lines, LoadAxis axis);

}  // namespace loadscope::ui
