#pragma once

// The result sets of a run and the results file they are saved to.

#include <tinyxml.h>

#include <array>
#include <string>
#include <string_view>

#include "engine/BenchSettings.h"
#include "engine/TestMode.h"
#include "platform/Host.h"
#include "platform/Platform.h"

namespace loadprobe::engine {

// One "ResultsSet" element per TestMode, in run order.
class ResultSets {
public:
    ResultSets();
    TiXmlElement& operator[](TestMode mode) { return sets_[static_cast<size_t>(mode)]; }
    const TiXmlElement& operator[](TestMode mode) const { return sets_[static_cast<size_t>(mode)]; }

private:
    std::array<TiXmlElement, kTestModeCount> sets_;
};

// Appends <name>text</name> to parent.
void appendTextElement(TiXmlNode& parent, const char* name, const std::string& text);

// The file name of a results file saved at `time`.
std::string resultsFileName(const platform::LocalTime& time, bool inBatch);
// The "DateTime" text for `time`.
std::string resultsDateTime(const platform::LocalTime& time);

// The whole results document for a run, and its exact bytes.
TiXmlDocument buildResultsDocument(const BenchSettings& settings, const ResultSets& sets,
                                   bool useExternalWave, std::string_view cpuLine,
                                   const platform::LocalTime& time);
std::string printResultsDocument(const TiXmlDocument& document);

struct SavedResults {
    std::string file;     // the name written; empty when nothing was
    std::string failure;  // why not, in one line: "Cannot save <file>: <reason>"
};

// Writes the run's results file in the working directory; problems go to the user through the
// host's message boxes, the file is empty and the run goes on.
SavedResults saveResults(platform::Platform& platform, platform::Host& host,
                         std::string_view cpuLine, const BenchSettings& settings,
                         const ResultSets& sets, bool inBatch, bool useExternalWave);

}  // namespace loadprobe::engine
