#pragma once

// Results files as the benchmark writes them (declaration, stylesheet line, CR LF, four spaces
// per level, "%3.8f" samples), each test in a fresh folder of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace loadscope::testing {

struct SetSpec {
    std::string mode;
    std::string device;
    std::string buffers;
    std::string rate;
    std::vector<double> samples;
};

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

inline std::string resultsXml(const std::vector<SetSpec>& sets) {
    const std::string crlf = "\r\n";
    const auto leaf = [&crlf](int depth, const std::string& name, const std::string& text) {
        return std::string(4 * depth, ' ') + "<" + name + ">" + escaped(text) + "</" + name + ">" +
               crlf;
    };
    std::string xml = "<?xml version=\"1.0\" ?>" + crlf +
                      "<?xml:stylesheet type=\"text/xsl\" href=\"dataresults.xsl\"?>" + crlf +
                      "<TestResults>" + crlf;
    xml += leaf(1, "Version", "Vestrel 3DSound: CPU Utilization test v 1.0 release");
    xml += leaf(1, "DateTime", "Tuesday,04,November,2003, 15:22 30 PM");
    xml += leaf(1, "CPU", "Test Processor 2400.00 Mhz");
    xml += leaf(1, "Wave", "Using internal synth file pattern");
    for (const SetSpec& set : sets) {
        xml += "    <ResultsSet>" + crlf;
        xml += leaf(2, "TestMode", set.mode);
        xml += leaf(2, "DeviceName", set.device);
        xml += leaf(2, "nBuffers", set.buffers);
        xml += leaf(2, "SampleRate", set.rate);
        for (const double value : set.samples) {
            char text[64];
            std::snprintf(text, sizeof text, "%3.8f", value);
            xml += "        <Result>" + crlf + leaf(3, "Data", text) + "        </Result>" + crlf;
        }
        xml += "    </ResultsSet>" + crlf;
    }
    return xml + "</TestResults>" + crlf;
}

// count samples close to 20 (19 and 21 in turn) with `outliers` of them at 90, spread out. With
// 240 samples each of up to a dozen outliers is far enough above the mean to be removed.
inline std::vector<double> samplesWithOutliers(int count, int outliers) {
    std::vector<double> samples;
    for (int k = 0; k < count; ++k) {
        samples.push_back(k % 2 == 0 ? 19.0 : 21.0);
    }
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

class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // A parameterised test's name holds a '/', which would make a second, forgotten level.
        std::string name = info->name();
        std::replace(name.begin(), name.end(), '/', '_');
        dir_ = std::filesystem::temp_directory_path() /
               ("loadscope_gui_" + std::to_string(std::random_device{}()) + "_" + name);
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string write(const std::string& name, const std::string& content) const {
        const auto path = dir_ / name;
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

private:
    std::filesystem::path dir_;
};

}  // namespace loadscope::testing
