/*
 * Reads back what a run's results file holds: savedModes gives the sets in the order the file
 * stores them, and sampleTexts gives one text per Result of a set through childText, which turns a
 * missing element or text into an empty string.
 */
#include "cli/SavedSets.h"

#include <utility>

#include "engine/Texts.h"

namespace loadprobe::cli {

std::vector<engine::TestMode> savedModes(const engine::BenchSettings& settings) {
    using engine::TestMode;
    // The idle set's flag is fixed at 1, so it always comes first; any non-zero setting counts as
    // selected.
    const std::pair<TestMode, int32_t> modes[] = {
        {TestMode::Empty, 1},
        {TestMode::DirectSound2D, settings.test2D},
        {TestMode::DirectSound3DSoftware, settings.test3DSoftware},
        {TestMode::DirectSound3DHardware, settings.test3DHardware},
        {TestMode::DirectSound3DEax, settings.test3DEax}};
    std::vector<TestMode> saved;
    for (const auto& [mode, flag] : modes) {
        if (flag != 0) saved.push_back(mode);
    }
    return saved;
}

std::string childText(const TiXmlElement& parent, const char* name) {
    const TiXmlElement* e = parent.FirstChildElement(name);
    return e && e->GetText() ? e->GetText() : "";
}

std::vector<std::string> sampleTexts(const TiXmlElement& set) {
    std::vector<std::string> texts;
    for (const TiXmlElement* r = set.FirstChildElement(engine::text::kResult); r;
         r = r->NextSiblingElement(engine::text::kResult)) {
        texts.push_back(childText(*r, engine::text::kData));
    }
    return texts;
}

}  // namespace loadprobe::cli
