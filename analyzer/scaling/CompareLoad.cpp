/*
 * Reads the comparison files in order into one LoadedComparison. Rows from every readable file are
 * pooled, and each failure and each reader message becomes a "FILE: reason" line. problemSummary
 * then turns those lines into the text for a box.
 */
#include "scaling/CompareLoad.h"

#include <algorithm>
#include <exception>
#include <iterator>

#include "compare/Compare.h"
#include "scaling/CompareTexts.h"

namespace loadscope::ui {

namespace {

// One file's rows, appended; its failure and its messages become problems.
void loadFile(const std::string& path, LoadedComparison& loaded) {
    // Reader messages and caught errors share one format, prefixed with the file's path.
    const auto note = [&loaded, &path](const std::string& text) {
        loaded.problems.push_back(path + ": " + text);
    };
    try {
        std::vector<compare::CompareRow> rows = compare::readCompareRows(path, note);
        // Rows are moved in only after readCompareRows returned, so a file that throws adds no
        // rows. Messages it noted before throwing are kept.
        loaded.rows.insert(loaded.rows.end(), std::make_move_iterator(rows.begin()),
                           std::make_move_iterator(rows.end()));
    } catch (const std::exception& error) {
        // A file that cannot be compared, for whatever reason, costs only itself.
        ++loaded.filesFailed;
        note(error.what());
    }
}

}  // namespace

LoadedComparison loadComparison(std::span<const std::string> paths,
                                const std::function<void(std::size_t filesDone)>& filesDone) {
    LoadedComparison loaded;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        loadFile(paths[i], loaded);
        // Reports i + 1, so three files report 1, 2 and 3, and the last report equals
        // paths.size().
        if (filesDone) filesDone(i + 1);
    }
    return loaded;
}

std::string problemSummary(const LoadedComparison& loaded, std::size_t maxLines) {
    // There is nothing to say only when there are no problems and at least one row was read.
    if (loaded.problems.empty() && !loaded.rows.empty()) return {};
    std::string text;
    if (!loaded.problems.empty()) text = std::string(kProblemsHeading) + '\n';
    const std::size_t shown = std::min(loaded.problems.size(), maxLines);
    for (std::size_t i = 0; i < shown; ++i) text += loaded.problems[i] + '\n';
    if (shown < loaded.problems.size()) {
        // With 25 problems and maxLines 20, the text shows 20 lines, then kMoreProblems followed
        // by 5.
        text += kMoreProblems + std::to_string(loaded.problems.size() - shown) + '\n';
    }
    if (loaded.rows.empty()) text += kNothingRead;
    // Drops the final newline so the box ends without an empty line.
    if (text.ends_with('\n')) text.pop_back();
    return text;
}

}  // namespace loadscope::ui
