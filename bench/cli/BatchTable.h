#pragma once

// The scaling table a batch ends with: the mean load of every set it measured, by mode and
// by the number of sources of each saved pass, and the command that plots the same files.
// A set is reduced as the analyzer reduces it (its rejection of outliers, from the sample
// texts as the file holds them), so the table and loadscope-cli --compare on the batch's files
// print the same figures.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/BenchSettings.h"
#include "engine/Results.h"

namespace loadprobe::cli {

class BatchTable {
public:
    // Takes the figures of a pass saved to file; only they are kept, not the sets.
    void addPass(const engine::BenchSettings& settings, const engine::ResultSets& sets,
                 const std::string& file);
    bool empty() const { return passes_.empty(); }

    // The analysis's messages about the sets (a failed rejection), one line each, as the
    // analyzer would show them, then the table and the plotting command.
    void print(std::ostream& out, std::ostream& err) const;

private:
    struct Cell {
        std::string mode;
        std::optional<double> mean;  // none when the analyzer could not read the set
    };
    struct Pass {
        int32_t sources = 0;
        std::string file;
        std::vector<Cell> cells;
    };

    std::vector<std::string> modes() const;
    std::string row(const std::string& mode) const;  // the mode's cells, tab-separated
    std::string plotCommand() const;

    std::vector<Pass> passes_;
    std::vector<std::string> messages_;
};

// The mean load of a set after the analyzer's rejection of outliers; none when a sample text
// is no number the analyzer reads, or there are no samples. The rejection's messages are
// added to messages.
std::optional<double> analysedMean(const TiXmlElement& set, std::vector<std::string>& messages);

// word as one word to a POSIX shell: unchanged when it holds only characters no shell treats
// specially, else in single quotes.
std::string shellQuoted(const std::string& word);

}  // namespace loadprobe::cli
