#pragma once

// Results files in the bytes the benchmark writes: declaration, stylesheet line, "Version",
// "DateTime", "CPU", "Wave", then the sets; four spaces per level, CR LF after every line,
// samples as "%3.8f". Two ways in, one writer:
//   resultsFile(SetText...)  texts exactly as they stand in the file (entities, bad numbers,
//                            missing elements: a reader's cases);
//   resultsXml(SetSpec...)   plain texts and numbers, escaped and formatted as the writer does.
// Header-only and free of test frameworks, so any test or tool can build a file with it.

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace loadscope::testing {

// One "ResultsSet" as written. A header element left empty (nullopt) is not written at all.
struct SetText {
    std::optional<std::string> mode = "DirectSound 2D";
    std::optional<std::string> device = "Software renderer";
    std::optional<std::string> buffers = "16";
    std::optional<std::string> rate = "44100";
    std::vector<std::string> data;  // one "Result" with one "Data" each, texts as written
};

// One "ResultsSet" as the benchmark holds it before writing.
struct SetSpec {
    std::string mode;
    std::string device;
    std::string buffers;
    std::string rate;
    std::vector<double> samples;
};

inline std::string sampleText(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%3.8f", value);
    return text;
}

inline std::vector<std::string> sampleTexts(const std::vector<double>& values) {
    std::vector<std::string> texts;
    for (const double value : values) texts.push_back(sampleText(value));
    return texts;
}

// The writer's escapes for the characters a test's texts use.
inline std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

inline std::string leafLine(int depth, const std::string& name, const std::string& text) {
    return std::string(4 * depth, ' ') + "<" + name + ">" + text + "</" + name + ">\r\n";
}

inline std::string resultsSetText(const SetText& set) {
    std::string xml = "    <ResultsSet>\r\n";
    if (set.mode) xml += leafLine(2, "TestMode", *set.mode);
    if (set.device) xml += leafLine(2, "DeviceName", *set.device);
    if (set.buffers) xml += leafLine(2, "nBuffers", *set.buffers);
    if (set.rate) xml += leafLine(2, "SampleRate", *set.rate);
    for (const std::string& data : set.data) {
        xml += "        <Result>\r\n" + leafLine(3, "Data", data) + "        </Result>\r\n";
    }
    return xml + "    </ResultsSet>\r\n";
}

inline std::string resultsFile(const std::vector<SetText>& sets,
                               const std::string& root = "TestResults") {
    std::string xml =
        "<?xml version=\"1.0\" ?>\r\n"
        "<?xml:stylesheet type=\"text/xsl\" href=\"dataresults.xsl\"?>\r\n";
    xml += "<" + root + ">\r\n";
    xml += leafLine(1, "Version", "Vestrel 3DSound: CPU Utilization test v 1.0 release");
    xml += leafLine(1, "DateTime", "Tuesday,04,November,2003, 15:22 30 PM");
    xml += leafLine(1, "CPU", "Test Processor 2400.00 Mhz");
    xml += leafLine(1, "Wave", "Using internal synth file pattern");
    for (const SetText& set : sets) xml += resultsSetText(set);
    return xml + "</" + root + ">\r\n";
}

inline SetText written(const SetSpec& set) {
    return {escaped(set.mode), escaped(set.device), escaped(set.buffers), escaped(set.rate),
            sampleTexts(set.samples)};
}

inline std::string resultsXml(const std::vector<SetSpec>& sets) {
    std::vector<SetText> texts;
    for (const SetSpec& set : sets) texts.push_back(written(set));
    return resultsFile(texts);
}

// A quiet series around `level` (level - 1 and level + 1 in turn).
inline std::vector<double> quietSamples(int count, double level) {
    std::vector<double> values;
    for (int k = 0; k < count; ++k) values.push_back(level + (k % 2 == 0 ? -1.0 : 1.0));
    return values;
}

// count samples close to 20 (19 and 21 in turn) with `outliers` of them at 90, spread out. With
// 240 samples each of up to a dozen outliers is far enough above the mean to be removed.
inline std::vector<double> samplesWithOutliers(int count, int outliers) {
    std::vector<double> samples = quietSamples(count, 20.0);
    for (int i = 0; i < outliers; ++i) {
        samples[static_cast<std::size_t>(10 + i * (count - 20) / std::max(outliers, 1))] = 90.0;
    }
    return samples;
}

// A file of three sets: the empty set (12.5 first), a 2D set of 240 samples of which 3 are
// outliers, a 3D set of 30 samples.
inline std::vector<SetSpec> threeSets() {
    std::vector<double> empty = samplesWithOutliers(20, 0);
    empty[0] = 12.5;
    return {{"Empty CPU test", "Software renderer", "0", "0", empty},
            {"DirectSound 2D", "Software renderer", "016", "44100", samplesWithOutliers(240, 3)},
            {"DirectSound 3D software", "Software renderer", "16", "22050",
             samplesWithOutliers(30, 0)}};
}

// A small file a run on the software renderer could have written: the idle set and one 2D set.
inline std::string smallResultsFile() {
    return resultsFile({SetText{"Empty CPU test", "Software renderer", "0", "0",
                                sampleTexts({1.0, 1.5, 2.0, 1.25, 1.75})},
                        SetText{"DirectSound 2D", "Software renderer", "16", "44100",
                                sampleTexts({10.0, 12.5, 11.0, 10.5, 11.5, 12.0})}});
}

}  // namespace loadscope::testing
