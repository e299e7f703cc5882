#pragma once

// What a results file of a run holds, read back from the sets the run passed on with it: which
// sets, in which order, and their texts as they were written.

#include <tinyxml.h>

#include <string>
#include <vector>

#include "engine/BenchSettings.h"
#include "engine/TestMode.h"

namespace loadprobe::cli {

// The idle set, then every mode the settings selected, in the file's order.
std::vector<engine::TestMode> savedModes(const engine::BenchSettings& settings);

// The text of parent's first child element of that name; empty when there is none.
std::string childText(const TiXmlElement& parent, const char* name);

// The "Data" text of every "Result" of a set, in document order; a result without one has
// an empty text.
std::vector<std::string> sampleTexts(const TiXmlElement& set);

}  // namespace loadprobe::cli
