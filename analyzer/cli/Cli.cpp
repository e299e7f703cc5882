#include "Cli.h"

#include <QString>
#include <exception>
#include <filesystem>
#include <ostream>

#include "mainform/Analyzer.h"
#include "mainform/Chart.h"

namespace loadscope::cli {

namespace {

constexpr const char* kProgram = "loadscope-cli: ";

enum Status { kFilled = 0, kLoadFailed = 1, kUsageError = 2 };

// The window as the analyzer sees it: the dialog always picks the file of the command line and
// the message boxes are lines on standard error.
class CliUi final : public AnalyzerUi {
public:
    CliUi(std::string file, std::ostream& err) : file_(std::move(file)), err_(err) {}

    void enableGrid() override {}
    void clearChart() override {}
    std::optional<std::string> chooseFile() override { return file_; }
    void setCaption(const std::string&) override {}
    void messageBox(const std::string& text) override { err_ << text << '\n' << std::flush; }
    void gridChanged() override { filled_ = true; }

    bool gridFilled() const { return filled_; }

private:
    std::string file_;
    std::ostream& err_;
    bool filled_ = false;
};

void printGrid(const GridText& grid, std::ostream& out) {
    for (int row = 0; row < grid.rowCount(); ++row) {
        for (int column = 0; column < grid.columnCount(); ++column) {
            if (column > 0) {
                out << '\t';
            }
            out << grid.cell(column, row);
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

int usageError(std::ostream& err, const std::string& reason) {
    err << kProgram << reason << '\n';
    return kUsageError;
}

int load(const CliOptions& options, std::ostream& out, std::ostream& err) {
    std::error_code error;
    if (!std::filesystem::exists(options.file, error)) {
        return usageError(err, options.file + ": no such file");
    }
    if (std::filesystem::is_directory(options.file, error)) {
        return usageError(err, options.file + ": is a directory");
    }
    CliUi terminal(options.file, err);
    Analyzer analyzer(terminal);
    try {
        analyzer.GetDataBtnClick();
    } catch (const std::exception& escaped) {
        terminal.messageBox(escaped.what());  // as the window's general error display would
    }
    if (!terminal.gridFilled()) {
        return kLoadFailed;
    }
    const GridText& grid = analyzer.grid();
    if (options.plotColumn && *options.plotColumn >= grid.columnCount()) {
        return usageError(err, "--plot column " + std::to_string(*options.plotColumn) +
                                   " is not in the grid (1 to " +
                                   std::to_string(grid.columnCount() - 1) + ")");
    }
    printGrid(grid, out);
    out.flush();
    if (options.plotColumn) {
        const QImage picture =
            ui::renderChart(selectedLines(analyzer, *options.plotColumn, terminal));
        if (!picture.save(QString::fromStdString(options.plotFile), "PNG")) {
            return usageError(err, "cannot write " + options.plotFile);
        }
    }
    return kFilled;
}

}  // namespace

int runCli(const CliOptions& options, std::ostream& out, std::ostream& err) {
    switch (options.command) {
        case Command::Help:
            out << kUsage;
            return kFilled;
        case Command::Version:
            out << "loadscope-cli " << LOADSCOPE_VERSION << '\n';
            return kFilled;
        case Command::Load:
            break;
    }
    return load(options, out, err);
}

}  // namespace loadscope::cli
