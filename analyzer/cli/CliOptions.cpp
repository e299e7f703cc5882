/*
 * Turns the argument list of loadscope-cli into a ParseResult that holds either the options or an
 * escaped reason for refusing them. parseArguments first looks for --help, -h and --version among
 * the arguments before any "--" and answers those without reading the rest. Otherwise
 * ArgumentReader walks the list once, takes each option's values by advancing a shared index,
 * gathers the FILE names and stops at the first argument that is wrong on its own. compareOptions
 * or loadOptions then checks which combinations fit, chosen by whether --compare appeared
 * anywhere.
 */
#include "CliOptions.h"

#include <algorithm>
#include <charconv>

#include "platform/Terminal.h"

namespace loadscope::cli {

// Printed unchanged for --help by runCli. Its option list and exit statuses describe the parser
// below and runCli, so a change to either is reflected here.
const char* const kUsage =
    "Usage: loadscope-cli FILE [--plot COLUMN PNG] [--verbose]\n"
    "       loadscope-cli --compare FILE... [--format tsv|csv|json|markdown]\n"
    "                     [--plot-scaling PNG [--net]] [--verbose]\n"
    "       loadscope-cli --help | --version\n"
    "\n"
    "Loads and analyses the results file FILE as the analyzer's \"Open XML-file\" does and\n"
    "prints the grid, one line per row, the cells separated by tabs. The texts of the message\n"
    "boxes go to standard error, one line each.\n"
    "\n"
    "Texts from the files (names, processors, devices, modes) are printed with tab, line feed,\n"
    "carriage return and backslash as \\t, \\n, \\r and \\\\, and the other control characters\n"
    "as \\xHH for each of their bytes (json has its own escapes, markdown makes them spaces), on\n"
    "standard output and standard error alike.\n"
    "\n"
    "  --plot COLUMN PNG  also draw the set of grid column COLUMN (1 for the first set) as the\n"
    "                     chart shows it once a cell of that column is selected, into PNG\n"
    "  --verbose          let Qt print its own notices on standard error (its errors always\n"
    "                     do)\n"
    "  --help             show this text\n"
    "  --version          show the version\n"
    "\n"
    "With --compare, every FILE is loaded and analysed the same way, one after the other, and\n"
    "the table of all their sets is printed, one row per set, with a header row:\n"
    "\n"
    "  file, cpu, device, mode  where the set comes from and what was played\n"
    "  sources, sample_rate     the number of buffers and their rate (0 in the idle set)\n"
    "  samples_read             the samples in the file\n"
    "  samples_removed          the outliers the analysis took out\n"
    "  mean                     the mean load of the samples left, in percent\n"
    "  standard_deviation       their standard deviation\n"
    "  net                      the mean above the same file's idle set (\"Empty CPU test\"):\n"
    "                           the cost of the sound itself; empty in the idle set and in a\n"
    "                           file without one\n"
    "\n"
    "  --format NAME      tsv (the default: tabs, with \\t, \\n, \\r and \\\\ inside texts), csv\n"
    "                     (RFC 4180, texts escaped as in tsv; a text that starts with =, +, -,\n"
    "                     @, tab or carriage return gets a leading ' so that a spreadsheet\n"
    "                     does not run it as a formula), json (an array of objects with the\n"
    "                     column names as keys, numbers as numbers, null for no net) or\n"
    "                     markdown (a pipe table)\n"
    "  --plot-scaling PNG\n"
    "                     also draw the load against the number of sources into PNG: one line\n"
    "                     per device, processor and mode, one marker per file with its standard\n"
    "                     deviation, and each device's idle baseline dashed\n"
    "  --net              draw the net load instead of the mean\n"
    "  --                 every argument after it is a FILE, even --help or --version\n"
    "\n"
    "A FILE that cannot be loaded is named on standard error with the reason, and the others\n"
    "still make the table; the analysis's messages follow the name of their FILE. When no FILE\n"
    "can be loaded the table is only its header (json: []) and no picture is drawn.\n"
    "\n"
    "Only a regular file of at most 1 GiB is read.\n"
    "\n"
    "Exit status: 0 when the grid was filled, 1 when FILE cannot be read, the load failed or\n"
    "an output (standard output, PNG) could not be written, 2 for a usage error or a file that\n"
    "does not exist. With --compare: 0 when every FILE was loaded and every output written, 1\n"
    "when a FILE could not be loaded (a missing one too) or an output could not be written, 2\n"
    "for a usage error.\n";

namespace {

// Accepts only text that from_chars consumes entirely as a whole number of at least 1. "3" gives
// 3, while "", "0", "-2", "3x", " 3", "+3" and a value beyond int (result_out_of_range) give
// nullopt. Whether the column exists in the grid is checked only after loading.
std::optional<int> parseColumn(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value < 1) {
        return std::nullopt;
    }
    return value;
}

// The reason quotes the arguments: escaped, a file's name cannot write to the terminal.
ParseResult failure(const std::string& reason) {
    return {std::nullopt, loadprobe::platform::escapeControls(reason)};
}

// Walks the arguments once; the combinations are checked once they are all known.
class ArgumentReader {
public:
    // Keeps a reference, so args must outlive the reader; parseArguments holds both in one scope.
    explicit ArgumentReader(const std::vector<std::string>& args) : args_(args) {}

    // The reason when an argument is wrong on its own.
    std::optional<std::string> read() {
        // next_ is a member so that readPlot, readFormat and readScalingPlot can consume the
        // values after their option by advancing it. The loop itself only steps past the option
        // name.
        for (next_ = 0; next_ < args_.size();) {
            const std::string& arg = args_[next_++];
            // The first wrong argument ends the walk, so later arguments are never examined and
            // only one reason is reported.
            if (auto error = readArgument(arg)) return error;
        }
        return std::nullopt;
    }

    // A mutable reference: compareOptions and loadOptions fill in the command and files on the
    // reader's own options, then return a copy.
    CliOptions& options() { return options_; }
    const std::vector<std::string>& files() const { return files_; }
    bool compare() const { return compare_; }
    bool formatGiven() const { return formatGiven_; }

private:
    std::optional<std::string> readArgument(const std::string& arg) {
        // Tested first, so a second "--" after the first one becomes a FILE.
        if (optionsEnded_) {
            files_.push_back(arg);
        } else if (arg == "--") {
            optionsEnded_ = true;
        } else if (arg == "--plot") {
            return readPlot();
        } else if (arg == "--verbose") {
            options_.verbose = true;
        } else if (arg == "--compare") {
            compare_ = true;
        } else if (arg == "--format") {
            return readFormat();
        } else if (arg == "--plot-scaling") {
            return readScalingPlot();
        } else if (arg == "--net") {
            options_.netLoad = true;
        } else if (arg.size() > 1 && arg.front() == '-') {
            return "unknown option " + arg;
        } else {
            files_.push_back(arg);
        }
        return std::nullopt;
    }

    // next_ already points past "--plot", and both following arguments are taken whatever they
    // look like. For {"f", "--plot", "2", "o.png"}, next_ is 2 and 2 + 2 <= 4, so column 2 and
    // file o.png are stored and next_ becomes 4. "--plot 2 --verbose" would name the picture
    // --verbose.
    std::optional<std::string> readPlot() {
        if (options_.plotColumn) return "--plot given twice";
        if (next_ + 2 > args_.size()) return "--plot needs COLUMN and PNG";
        options_.plotColumn = parseColumn(args_[next_]);
        if (!options_.plotColumn) {
            return "--plot COLUMN must be a whole number from 1: " + args_[next_];
        }
        options_.plotFile = args_[next_ + 1];
        next_ += 2;
        return std::nullopt;
    }

    // formatGiven_ is kept apart from tableFormat so that loadOptions can refuse an explicit
    // --format whatever format it names, the default included.
    std::optional<std::string> readFormat() {
        if (formatGiven_) return "--format given twice";
        if (next_ >= args_.size()) return "--format needs tsv, csv, json or markdown";
        const std::string& name = args_[next_++];
        const auto format = compare::parseTableFormat(name);
        if (!format) return "unknown --format " + name + " (tsv, csv, json or markdown)";
        options_.tableFormat = *format;
        formatGiven_ = true;
        return std::nullopt;
    }

    // The stored file name doubles as the given-twice flag. The value is taken verbatim, even one
    // that starts with '-'.
    std::optional<std::string> readScalingPlot() {
        if (options_.scalingPlotFile) return "--plot-scaling given twice";
        if (next_ >= args_.size()) return "--plot-scaling needs PNG";
        options_.scalingPlotFile = args_[next_++];
        return std::nullopt;
    }

    const std::vector<std::string>& args_;
    // Index of the next unread argument; shared by the loop and the readers of option values.
    size_t next_ = 0;
    CliOptions options_;
    std::vector<std::string> files_;
    bool compare_ = false;
    bool formatGiven_ = false;
    // Set by the first "--"; from then on every argument is a FILE.
    bool optionsEnded_ = false;
};

// --format and --verbose pass through, but a parsed --plot is refused. The checks run in a fixed
// order, and only the first problem found is reported.
ParseResult compareOptions(ArgumentReader& reader) {
    CliOptions& options = reader.options();
    if (options.plotColumn) return failure("--plot and --compare cannot go together");
    if (reader.files().empty()) return failure("--compare needs at least one FILE");
    if (options.netLoad && !options.scalingPlotFile) return failure("--net needs --plot-scaling");
    options.command = Command::Compare;
    options.compareFiles = reader.files();
    return {options, {}};
}

// Options that belong to --compare are refused first, then exactly one FILE is required. With
// more, the reason names the second: "a.xml b.xml" reports "more than one FILE: b.xml".
ParseResult loadOptions(ArgumentReader& reader) {
    CliOptions& options = reader.options();
    if (reader.formatGiven()) return failure("--format needs --compare");
    if (options.scalingPlotFile) return failure("--plot-scaling needs --compare");
    if (options.netLoad) return failure("--net needs --compare and --plot-scaling");
    if (reader.files().empty()) return failure("missing FILE (see --help)");
    if (reader.files().size() > 1) return failure("more than one FILE: " + reader.files()[1]);
    options.file = reader.files().front();
    return {options, {}};
}

}  // namespace

ParseResult parseArguments(const std::vector<std::string>& args) {
    // After "--" every argument is a FILE, "--help" and "--version" too.
    const auto optionsEnd = std::find(args.begin(), args.end(), std::string("--"));
    const auto given = [&args, optionsEnd](const char* option) {
        return std::find(args.begin(), optionsEnd, option) != optionsEnd;
    };
    CliOptions options;
    // Help wins over version, and both win over any other argument, even a malformed one or an
    // option's value. "--bogus --help" and "--plot 1 --help" both show the usage. "-h" is
    // recognized only here, not by the reader.
    if (given("--help") || given("-h")) {
        options.command = Command::Help;
        return {options, {}};
    }
    if (given("--version")) {
        options.command = Command::Version;
        return {options, {}};
    }
    ArgumentReader reader(args);
    if (const auto error = reader.read()) return failure(*error);
    // --compare anywhere among the options switches the whole command line to the comparison
    // checks.
    return reader.compare() ? compareOptions(reader) : loadOptions(reader);
}

}  // namespace loadscope::cli
