// loadscope: the analyzer's window.

#include <QApplication>
#include <cstring>
#include <iostream>

#include "mainform/TMainForm1.h"
#include "mainform/TMainForm1Startup.h"

namespace {

constexpr const char* kUsage =
    "Usage: loadscope\n"
    "Opens the analyzer's window; \"Open XML-file\" loads a results file of the benchmark.\n"
    "loadscope-cli does the same load and analysis without a window (see loadscope-cli --help).\n"
    "\n"
    "Environment:\n"
    "  LOADSCOPE_VERBOSE=1  let Qt print its own notices on standard error (its errors always\n"
    "                       do)\n";

bool asksFor(int argc, char** argv, const char* option) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], option) == 0) return true;
    return false;
}

bool verboseAsked() {
    const QByteArray value = qgetenv("LOADSCOPE_VERBOSE");
    return !value.isEmpty() && value != "0";
}

}  // namespace

int main(int argc, char** argv) {
    if (asksFor(argc, argv, "--help") || asksFor(argc, argv, "-h")) {
        std::cout << kUsage;
        return 0;
    }
    if (asksFor(argc, argv, "--version")) {
        std::cout << "loadscope " LOADSCOPE_VERSION "\n";
        return 0;
    }
    loadscope::ui::routeQtMessages(verboseAsked());
    QApplication app(argc, argv);
    loadscope::ui::useDotDecimalSeparator();
    loadscope::ui::TMainForm1 window;
    window.show();
    return QApplication::exec();
}
