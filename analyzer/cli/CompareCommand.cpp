/*
 * Reads every file given to --compare into one list of rows, prints them as a table and, on
 * request, saves the scaling chart drawn from the same rows. A progress line on standard error is
 * wiped before each message about a file. A refused file is reported and skipped, and the others
 * still fill the table. The exit status is failure when the output or the chart cannot be written,
 * or when any file was refused.
 */
#include "CompareCommand.h"

#include <ostream>
#include <string>
#include <vector>

#include "CliOutput.h"
#include "CliTexts.h"
#include "compare/Compare.h"
#include "compare/Progress.h"
#include "compare/TableFormat.h"
#include "platform/Terminal.h"
#include "scaling/ScalingChart.h"

namespace loadscope::cli {

namespace {

struct ComparedFiles {
    std::vector<compare::CompareRow> rows;
    bool allLoaded = true;
};

// A line of standard error about one file: "loadscope-cli: FILE: text", both escaped so that
// neither can end the line and start one about another file.
void aboutFile(std::ostream& err, compare::Progress& progress, const std::string& file,
               const std::string& text) {
    // The progress line is wiped first, so the message never shares a line with it.
    progress.clear();
    using loadprobe::platform::escapeControls;
    err << kProgram << escapeControls(file) << ": " << escapeControls(text) << '\n' << std::flush;
}

ComparedFiles readAll(const std::vector<std::string>& files, std::ostream& err,
                      bool errIsTerminal) {
    ComparedFiles compared;
    compare::Progress progress(err, errIsTerminal, files.size());
    for (std::size_t index = 0; index < files.size(); ++index) {
        const std::string& file = files[index];
        progress.reading(index + 1);
        // The sink holds the file by reference and is used only during this iteration's read.
        const stat::MessageSink message = [&](const std::string& text) {
            aboutFile(err, progress, file, text);
        };
        try {
            std::vector<compare::CompareRow> rows = compare::readCompareRows(file, message);
            // Rows keep the order of the files as given, then each file's sets in document order.
            compared.rows.insert(compared.rows.end(), std::make_move_iterator(rows.begin()),
                                 std::make_move_iterator(rows.end()));
        } catch (const compare::CompareError& refused) {
            aboutFile(err, progress, file, refused.what());
            // A refused file adds no rows; this flag only turns the exit status into failure.
            compared.allLoaded = false;
        }
    }
    return compared;
}

// Returns whether the picture was written.
bool plotScaling(const CliOptions& options, const std::vector<compare::CompareRow>& rows,
                 std::ostream& err) {
    const std::string& file = *options.scalingPlotFile;
    // Every file refused, or none given, leaves no rows, so nothing is drawn and this counts as
    // failure.
    if (rows.empty()) {
        failure(err, file + kNothingToPlot);
        return false;
    }
    const auto axis = options.netLoad ? ui::LoadAxis::Net : ui::LoadAxis::Total;
    if (const auto reason = savePicture(ui::renderScalingChart(rows, axis), file)) {
        failure(err, kCannotWritePlot + file + ": " + *reason);
        return false;
    }
    return true;
}

}  // namespace

int compareFiles(const CliOptions& options, std::ostream& out, std::ostream& err,
                 bool errIsTerminal) {
    const ComparedFiles compared = readAll(options.compareFiles, err, errIsTerminal);
    compare::writeTable(out, options.tableFormat, compared.rows);
    // Output that did not arrive stops here, before any picture is written.
    if (!delivered(out, err)) return kFailed;
    if (options.scalingPlotFile && !plotScaling(options, compared.rows, err)) return kFailed;
    // Three files with one refused print the other two files' rows, yet return kFailed.
    return compared.allLoaded ? kFilled : kFailed;
}

}  // namespace loadscope::cli
