#pragma once

// Results files in the bytes the benchmark writes: declaration, stylesheet line, "Version",
// "DateTime", "CPU", "Wave", then the sets; four spaces per level, CR LF after every line,
// samples as "%3.8f". A header element left empty (nullopt) is not written at all.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace loadscope::testing {

struct SetText {
    std::optional<std::string> mode = "DirectSound 2D";
    std::optional<std::string> device = "Software renderer";
    std::optional<std::string> buffers = "16";
    std::optional<std::string> rate = "44100";
    std::vector<std::string> data;  // one "Result" with one "Data" each, texts as written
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

inline std::string leafLine(int depth, const std::string& name, const std::string& text) {
    return std::string(4 * depth, ' ') + "<" + name + ">" + text + "</" + name + ">\r\n";
}

inline std::string resultsSetText(const SetText& set) {
    std::string xml = "    <ResultsSet>\r\n";
    if (set.mode) xml += leafLine(2, "TestMode", *set.mode);
    if (set.device) xml += leafLine(2, "DeviceName", *set.device);
    if (set.buffers) xml += leafLine(2, "nBuffers", *set.buffers);
    if (set.rate) xml += leafLine(2, "SampleRate", *set.rate);
    for (const std::string& data : set.data)
        xml += "        <Result>\r\n" + leafLine(3, "Data", data) + "        </Result>\r\n";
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

// A quiet series around `level` (level - 1 and level + 1 in turn).
inline std::vector<double> quietSamples(int count, double level) {
    std::vector<double> values;
    for (int k = 0; k < count; ++k) values.push_back(level + (k % 2 == 0 ? -1.0 : 1.0));
    return values;
}

}  // namespace loadscope::testing
