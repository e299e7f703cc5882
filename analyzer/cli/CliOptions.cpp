#include "CliOptions.h"

#include <algorithm>
#include <charconv>

namespace loadscope::cli {

const char* const kUsage =
    "Usage: loadscope-cli FILE [--plot COLUMN PNG] [--verbose]\n"
    "       loadscope-cli --help | --version\n"
    "\n"
    "Loads and analyses the results file FILE as the analyzer's \"Open XML-file\" does and\n"
    "prints the grid, one line per row, the cells separated by tabs. The texts of the message\n"
    "boxes go to standard error, one line each.\n"
    "\n"
    "  --plot COLUMN PNG  also draw the set of grid column COLUMN (1 for the first set) as the\n"
    "                     chart shows it once a cell of that column is selected, into PNG\n"
    "  --verbose          let Qt print its own notices on standard error (its errors always\n"
    "                     do)\n"
    "  --help             show this text\n"
    "  --version          show the version\n"
    "\n"
    "Only a regular file of at most 1 GiB is read.\n"
    "\n"
    "Exit status: 0 when the grid was filled, 1 when FILE cannot be read, the load failed or\n"
    "an output (standard output, PNG) could not be written, 2 for a usage error or a file that\n"
    "does not exist.\n";

namespace {

std::optional<int> parseColumn(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value < 1) {
        return std::nullopt;
    }
    return value;
}

ParseResult failure(std::string reason) {
    return {std::nullopt, std::move(reason)};
}

}  // namespace

ParseResult parseArguments(const std::vector<std::string>& args) {
    const auto given = [&args](const char* option) {
        return std::find(args.begin(), args.end(), option) != args.end();
    };
    CliOptions options;
    if (given("--help") || given("-h")) {
        options.command = Command::Help;
        return {options, {}};
    }
    if (given("--version")) {
        options.command = Command::Version;
        return {options, {}};
    }
    bool haveFile = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--plot") {
            if (options.plotColumn) {
                return failure("--plot given twice");
            }
            if (i + 2 >= args.size()) {
                return failure("--plot needs COLUMN and PNG");
            }
            options.plotColumn = parseColumn(args[i + 1]);
            if (!options.plotColumn) {
                return failure("--plot COLUMN must be a whole number from 1: " + args[i + 1]);
            }
            options.plotFile = args[i + 2];
            i += 2;
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg.size() > 1 && arg.front() == '-') {
            return failure("unknown option " + arg);
        } else if (haveFile) {
            return failure("more than one FILE: " + arg);
        } else {
            options.file = arg;
            haveFile = true;
        }
    }
    if (!haveFile) {
        return failure("missing FILE (see --help)");
    }
    return {options, {}};
}

}  // namespace loadscope::cli
