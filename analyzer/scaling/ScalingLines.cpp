#include "scaling/ScalingLines.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <tuple>

#include "scaling/ScalingTexts.h"

namespace loadscope::ui {

namespace {

using compare::CompareRow;

// Lines are told apart by processor, device and mode; a baseline has no mode.
using LineKey = std::tuple<std::string, std::string, std::string>;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// "2599.53" as the clock's "%.2f" writes it: digits, a point, two digits.
bool isClock(std::string_view text) {
    const std::size_t point = text.find('.');
    if (point == 0 || point == std::string_view::npos || text.size() != point + 3) {
        return false;
    }
    const auto digits = [](std::string_view part) { return std::ranges::all_of(part, isDigit); };
    return digits(text.substr(0, point)) && digits(text.substr(point + 1));
}

// Collects lines in the order their first set comes.
class LineCollector {
public:
    explicit LineCollector(bool withCpu) : withCpu_(withCpu) {}

    ScalingLine& line(const CompareRow& row, const std::string& first, bool baseline) {
        const LineKey key{processorName(row.cpu), row.device, baseline ? std::string() : row.mode};
        const auto [at, added] = index_.try_emplace(key, lines_.size());
        if (added) {
            ScalingLine line;
            line.name = name(row, first);
            line.baseline = baseline;
            lines_.push_back(std::move(line));
        }
        return lines_[at->second];
    }

    std::vector<ScalingLine> take() { return std::move(lines_); }

private:
    std::string name(const CompareRow& row, const std::string& first) const {
        std::string text = first + kNameSeparator + row.device;
        if (withCpu_) {
            text += kNameSeparator + processorName(row.cpu);
        }
        return text;
    }

    bool withCpu_;
    std::map<LineKey, std::size_t> index_;
    std::vector<ScalingLine> lines_;
};

bool severalCpus(std::span<const CompareRow> rows) {
    const std::string first = processorName(rows[0].cpu);
    return std::ranges::any_of(
        rows, [&](const CompareRow& row) { return processorName(row.cpu) != first; });
}

// The figure a set puts on the chart; none for the idle set, a set without a net value on Net, and
// a figure that is not a number.
std::optional<double> loadOf(const CompareRow& row, LoadAxis axis) {
    if (row.isIdle()) {
        return std::nullopt;
    }
    const std::optional<double> load = axis == LoadAxis::Total ? row.mean : row.net;
    if (!load || !std::isfinite(*load)) {
        return std::nullopt;
    }
    return load;
}

// The points of a line: one per number of sources, through the mean of the loads there.
std::vector<ScalingPoint> meanPerCount(const std::vector<ScalingPoint>& loads) {
    std::map<double, std::pair<double, int>> sums;
    for (const ScalingPoint& load : loads) {
        auto& [sum, count] = sums[load.sources];
        sum += load.load;
        ++count;
    }
    std::vector<ScalingPoint> points;
    points.reserve(sums.size());
    for (const auto& [sources, sum] : sums) {
        points.push_back({sources, sum.first / sum.second});
    }
    return points;
}

std::vector<ScalingPoint> marksAsPoints(const std::vector<ScalingMark>& marks) {
    std::vector<ScalingPoint> points;
    points.reserve(marks.size());
    for (const ScalingMark& mark : marks) {
        points.push_back({mark.sources, mark.load});
    }
    return points;
}

void addModeLines(std::span<const CompareRow> rows, LoadAxis axis, LineCollector& lines) {
    for (const CompareRow& row : rows) {
        if (const std::optional<double> load = loadOf(row, axis)) {
            const double deviation =
                std::isfinite(row.standardDeviation) ? row.standardDeviation : 0.0;
            lines.line(row, row.mode, false)
                .marks.push_back({static_cast<double>(row.sources), *load, deviation});
        }
    }
}

// The numbers of sources each file's measured sets played.
std::map<std::string, std::set<int32_t>> sourcesPerFile(std::span<const CompareRow> rows) {
    std::map<std::string, std::set<int32_t>> counts;
    for (const CompareRow& row : rows) {
        if (!row.isIdle()) {
            counts[row.file].insert(row.sources);
        }
    }
    return counts;
}

// The raw points of the baselines: every idle mean at each number of sources its file played.
void addBaselines(std::span<const CompareRow> rows, LineCollector& lines) {
    const auto counts = sourcesPerFile(rows);
    for (const CompareRow& row : rows) {
        const auto file = counts.find(row.file);
        if (!row.isIdle() || !std::isfinite(row.mean) || file == counts.end()) {
            continue;
        }
        auto& points = lines.line(row, kIdleLineName, true).points;
        for (const int32_t sources : file->second) {
            points.push_back({static_cast<double>(sources), row.mean});
        }
    }
}

// 1, 2 or 5 times a power of ten, the smallest of them at least raw.
double roundStep(double raw) {
    const double decade = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double factor : {1.0, 2.0, 5.0}) {
        if (factor * decade >= raw * (1 - 1e-9)) {
            return factor * decade;
        }
    }
    return 10 * decade;
}

// The tick at or beyond value, moving away from zero, and one more when value sits on it, so an
// error bar's cap never lies on the plot's border.
double beyond(double value, double step) {
    const double ticks = std::ceil(std::abs(value) / step * (1 - 1e-9));
    const double edge = ticks * step;
    return std::copysign(edge - std::abs(value) < step * 1e-6 ? edge + step : edge, value);
}

}  // namespace

std::string processorName(const std::string& cpuLine) {
    const std::string_view line(cpuLine);
    if (!line.ends_with(kClockUnit)) {
        return cpuLine;
    }
    const std::string_view rest = line.substr(0, line.size() - std::string_view(kClockUnit).size());
    const std::size_t space = rest.rfind(' ');
    if (space == std::string_view::npos || space == 0 || !isClock(rest.substr(space + 1))) {
        return cpuLine;
    }
    return std::string(rest.substr(0, space));
}

std::vector<ScalingLine> scalingLines(std::span<const CompareRow> rows, LoadAxis axis) {
    const bool withCpu = !rows.empty() && severalCpus(rows);
    LineCollector modes(withCpu);
    addModeLines(rows, axis, modes);
    std::vector<ScalingLine> lines = modes.take();
    for (ScalingLine& line : lines) {
        line.points = meanPerCount(marksAsPoints(line.marks));
    }
    if (axis == LoadAxis::Total) {
        LineCollector baselines(withCpu);
        addBaselines(rows, baselines);
        for (ScalingLine& line : baselines.take()) {
            line.points = meanPerCount(line.points);
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

AxisScale sourcesScale(std::span<const ScalingLine> lines) {
    double most = 0;
    for (const ScalingLine& line : lines) {
        for (const ScalingPoint& point : line.points) {
            most = std::max(most, point.sources);
        }
    }
    constexpr double kMostTicks = 8;
    double step = 1;
    while (step * kMostTicks < most) {
        step *= 2;
    }
    return {0, (std::floor(most / step) + 1) * step, step};
}

AxisScale loadScale(std::span<const ScalingLine> lines, LoadAxis axis) {
    std::optional<double> low;
    std::optional<double> high;
    double highestLoad = 0;
    const auto reach = [&](double bottom, double top) {
        low = std::min(low.value_or(bottom), bottom);
        high = std::max(high.value_or(top), top);
    };
    for (const ScalingLine& line : lines) {
        for (const ScalingPoint& point : line.points) {
            reach(point.load, point.load);
            highestLoad = std::max(highestLoad, point.load);
        }
        for (const ScalingMark& mark : line.marks) {
            reach(mark.load - mark.deviation, mark.load + mark.deviation);
            highestLoad = std::max(highestLoad, mark.load);
        }
    }
    const double bottom = axis == LoadAxis::Net ? std::min(low.value_or(0.0), 0.0) : 0.0;
    constexpr double kMinTop = 1;
    constexpr double kMostTicks = 10;
    const double step = roundStep((std::max(high.value_or(0.0), kMinTop) - bottom) / kMostTicks);
    double top = high && *high > 0 ? beyond(*high, step) : 0.0;
    // A total load is a share of the processors: the part of an error bar above the whole is left
    // out rather than stretching the axis beyond 100.
    constexpr double kWholeLoad = 100;
    if (axis == LoadAxis::Total && highestLoad <= kWholeLoad) {
        top = std::min(top, kWholeLoad);
    }
    return {bottom < 0 ? beyond(bottom, step) : 0.0, std::max(top, kMinTop), step};
}

}  // namespace loadscope::ui
