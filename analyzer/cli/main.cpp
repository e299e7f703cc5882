// loadscope-cli: the analyzer's load and analysis without a window.

#include <unistd.h>

#include <QApplication>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "Cli.h"
#include "mainform/TMainForm1Startup.h"

int main(int argc, char** argv) {
    using namespace loadscope;
    const std::vector<std::string> args(argv + 1, argv + argc);
    const cli::ParseResult parsed = cli::parseArguments(args);
    if (!parsed.options) {
        std::cerr << "loadscope-cli: " << parsed.error << '\n';
        return 2;
    }
    // The chart is a widget: pictures need an application. It is always the offscreen one, as
    // a table or a picture needs no display, and a platform chosen for the desktop (empty,
    // unknown, or one whose display is not there) would abort the program in Qt's start.
    std::optional<QApplication> app;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (parsed.options->drawsPicture()) {
        ui::routeQtMessages(parsed.options->verbose);
        app.emplace(argc, argv);
        ui::useDotDecimalSeparator();
    }
    return cli::runCli(*parsed.options, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
}
