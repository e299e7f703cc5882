// loadscope: the analyzer's window.

#include <QApplication>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "ProjectVersion.h"
#include "mainform/TMainForm1.h"
#include "mainform/TMainForm1Startup.h"
#include "scaling/CompareStartup.h"
#include "scaling/CompareTexts.h"

namespace {

constexpr const char* kUsage =
    "Usage: loadscope [--compare FILE...]\n"
    "Opens the analyzer's window; \"Open XML-file\" loads a results file of the benchmark.\n"
    "\n"
    "  --compare FILE...  compare results files instead: a table of every set of every file,\n"
    "                     sortable and saved as CSV, and a chart of the load against the\n"
    "                     number of sources of the rows ticked in it, saved as PNG\n"
    "\n"
    "loadscope-cli does the same load and analysis without a window (see loadscope-cli --help).\n"
    "\n"
    "Environment:\n"
    "  LOADSCOPE_VERBOSE=1  let Qt print its own notices on standard error (its errors always\n"
    "                       do)\n";

bool asksFor(int argc, char** argv, const char* option) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], option) == 0) return true;
    }
    return false;
}

bool verboseAsked() {
    const QByteArray value = qgetenv("LOADSCOPE_VERBOSE");
    return !value.isEmpty() && value != "0";
}

int compare(const std::vector<std::string>& files) {
    const auto window =
        loadscope::ui::openComparison(files, loadscope::ui::makeCompareDialogs(), std::cerr);
    // An empty result from openComparison ends the run with status 1 without entering the event
    // loop; its diagnostics go to std::cerr.
    if (!window) return 1;
    return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
    // asksFor looks for an exact match anywhere after the program name, so "--help" wins even
    // after "--compare" and its files, while a longer argument such as "--helpx" does not match.
    if (asksFor(argc, argv, "--help") || asksFor(argc, argv, "-h")) {
        std::cout << kUsage;
        return 0;
    }
    if (asksFor(argc, argv, "--version")) {
        std::cout << "loadscope " << project::kVersion << '\n';
        return 0;
    }
    // Checked before QApplication is built, so a compare list that comes back empty stops with
    // status 2 and a message on standard error without starting Qt.
    if (const auto files = loadscope::ui::compareFiles(argc, argv); files && files->empty()) {
        std::cerr << loadscope::ui::kProgramPrefix << loadscope::ui::kNoCompareFiles << '\n';
        return 2;
    }
    // The routing is chosen before QApplication is constructed, so notices printed while it starts
    // are already covered.
    loadscope::ui::routeQtMessages(verboseAsked());
    QApplication app(argc, argv);
    loadscope::ui::useDotDecimalSeparator();
    // Qt has taken its own options out of the arguments by now.
    if (const auto files = loadscope::ui::compareFiles(argc, argv)) return compare(*files);
    loadscope::ui::TMainForm1 window;
    window.show();
    return QApplication::exec();
}
