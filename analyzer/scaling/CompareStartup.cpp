/*
 * Runs the --compare mode. compareFiles takes the paths from the command line, and openComparison
 * loads them under a progress dialog and echoes each problem to err. With no rows it shows only
 * the summary box; otherwise it opens the window on the rows and then shows the box over it.
 */
#include "scaling/CompareStartup.h"

#include <QProgressDialog>
#include <cstring>
#include <ostream>

#include "scaling/CompareLoad.h"
#include "scaling/CompareTexts.h"

namespace loadscope::ui {

namespace {

// More lines would make the box taller than the screen; all of them are under its details.
constexpr std::size_t kSummaryLines = 20;
// A load shorter than this shows no progress dialog at all.
constexpr int kProgressDelayMs = 500;
// Wide enough for the caption in the window manager's title bar.
constexpr int kProgressWidth = 400;

LoadedComparison loadWithProgress(std::span<const std::string> paths) {
    // An empty cancel text gives the dialog no cancel button. The range is the file count, so each
    // finished file moves the bar one step.
    QProgressDialog progress(kReadingFiles, QString(), 0, static_cast<int>(paths.size()));
    progress.setWindowTitle(kCompareCaption);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(kProgressDelayMs);
    progress.setMinimumWidth(kProgressWidth);
    progress.setValue(0);
    return loadComparison(
        paths, [&progress](std::size_t done) { progress.setValue(static_cast<int>(done)); });
}

std::string allLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + '\n';
    return text;
}

}  // namespace

std::optional<std::vector<std::string>> compareFiles(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], kCompareOption) == 0) {
            // Everything after the option counts as a file: "--compare a.xml b.xml" gives {a.xml,
            // b.xml}, and a bare "--compare" gives an empty list.
            return std::vector<std::string>(argv + i + 1, argv + argc);
        }
    }
    return std::nullopt;
}

std::unique_ptr<CompareWindow> openComparison(std::span<const std::string> paths,
                                              std::unique_ptr<CompareDialogs> dialogs,
                                              std::ostream& err) {
    LoadedComparison loaded = loadWithProgress(paths);
    for (const std::string& problem : loaded.problems) err << kProgramPrefix << problem << '\n';
    const std::string summary = problemSummary(loaded, kSummaryLines);
    const std::string details =
        loaded.problems.size() > kSummaryLines ? allLines(loaded.problems) : std::string();
    if (loaded.rows.empty()) {
        err << kProgramPrefix << kNothingRead << '\n' << std::flush;
        // No window exists yet, so the box has no parent.
        dialogs->messageBox(nullptr, summary, details);
        return nullptr;
    }
    // Flushing first puts every problem line on the stream before the window appears.
    err << std::flush;
    auto window = std::make_unique<CompareWindow>(std::move(loaded.rows), std::move(dialogs));
    window->show();
    // The dialogs object was moved into the window, so the box after showing goes through
    // window->dialogs(), parented to the now visible window.
    if (!summary.empty()) window->dialogs().messageBox(window.get(), summary, details);
    return window;
}

}  // namespace loadscope::ui
