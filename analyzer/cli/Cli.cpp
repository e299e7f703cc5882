#include "Cli.h"

#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <ostream>

#include "CliOutput.h"
#include "CliTexts.h"
#include "CompareCommand.h"
#include "ProjectVersion.h"
#include "core/Analyzer.h"
#include "core/XmlResults.h"
#include "mainform/Chart.h"
#include "platform/Terminal.h"

namespace loadscope::cli {

namespace {

// The window as the analyzer sees it: the dialog always picks the file of the command line and
// the message boxes are lines on standard error, one each, whatever texts of the file they
// quote.
class CliUi final : public AnalyzerUi {
public:
    CliUi(std::string file, std::ostream& err) : file_(std::move(file)), err_(err) {}

    void enableGrid() override {}
    void clearChart() override {}
    std::optional<std::string> chooseFile() override { return file_; }
    void setCaption(const std::string&) override {}
    void messageBox(const std::string& text) override {
        err_ << loadprobe::platform::escapeControls(text) << '\n' << std::flush;
    }
    void gridChanged() override { filled_ = true; }

    bool gridFilled() const { return filled_; }

private:
    std::string file_;
    std::ostream& err_;
    bool filled_ = false;
};

// A cell's text escaped as --compare's TSV escapes it: a name from the file can neither split
// its row nor add one.
void printGrid(const GridText& grid, std::ostream& out) {
    for (int row = 0; row < grid.rowCount(); ++row) {
        for (int column = 0; column < grid.columnCount(); ++column) {
            if (column > 0) {
                out << '\t';
            }
            out << loadprobe::platform::escapeControls(grid.cell(column, row));
        }
        out << '\n';
    }
}

// The chart after a selection in the column; a list error is shown and leaves it empty.
std::optional<ChartLines> selectedLines(const Analyzer& analyzer, int column, CliUi& terminal) {
    try {
        return analyzer.selectColumn(column);
    } catch (const ListIndexError& error) {
        terminal.messageBox(error.what());
        return std::nullopt;
    }
}

// The file is read here rather than behind the open dialog, so that one that cannot be read is
// reported with its reason instead of the window's one message.
int load(const CliOptions& options, std::ostream& out, std::ostream& err) {
    // Only a name that is plainly not there is "no such file"; one that cannot be looked at (too
    // long, behind a folder without permission) is refused below with the system's reason.
    std::error_code error;
    if (!std::filesystem::exists(options.file, error) && !error) {
        return usageError(err, options.file + ": no such file");
    }
    std::string bytes;
    try {
        bytes = ReadResultsFile(options.file);
    } catch (const ResultsFileError& unread) {
        return failure(err, options.file + ": " + unread.what());
    } catch (const ResultsMemoryError& tooLarge) {
        return failure(err, options.file + ": " + tooLarge.what());
    } catch (const std::bad_alloc&) {
        return failure(err, options.file + ": " + kOutOfMemory);
    }
    CliUi terminal(options.file, err);
    Analyzer analyzer(terminal);
    try {
        analyzer.loadDocument(bytes, std::filesystem::path(options.file).filename().string());
    } catch (const std::exception& escaped) {
        terminal.messageBox(escaped.what());  // as the window's general error display would
    }
    if (!terminal.gridFilled()) {
        return kFailed;
    }
    const GridText& grid = analyzer.grid();
    if (options.plotColumn && *options.plotColumn >= grid.columnCount()) {
        return usageError(err, "--plot column " + std::to_string(*options.plotColumn) +
                                   " is not in the grid (1 to " +
                                   std::to_string(grid.columnCount() - 1) + ")");
    }
    printGrid(grid, out);
    if (!delivered(out, err)) {
        return kFailed;
    }
    if (options.plotColumn) {
        const QImage picture =
            ui::renderChart(selectedLines(analyzer, *options.plotColumn, terminal));
        if (const auto reason = savePicture(picture, options.plotFile)) {
            return failure(err, kCannotWritePlot + options.plotFile + ": " + *reason);
        }
    }
    return kFilled;
}

}  // namespace

int runCli(const CliOptions& options, std::ostream& out, std::ostream& err, bool errIsTerminal) {
    switch (options.command) {
        case Command::Help:
            out << kUsage;
            return delivered(out, err) ? kFilled : kFailed;
        case Command::Version:
            out << "loadscope-cli " << project::kVersion << '\n';
            return delivered(out, err) ? kFilled : kFailed;
        case Command::Compare:
            return compareFiles(options, out, err, errIsTerminal);
        case Command::Load:
            break;
    }
    return load(options, out, err);
}

}  // namespace loadscope::cli
