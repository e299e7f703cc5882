// loadscope: the analyzer's window.

#include <QApplication>

#include "mainform/TMainForm1.h"
#include "mainform/TMainForm1Startup.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    loadscope::ui::useDotDecimalSeparator();
    loadscope::ui::TMainForm1 window;
    window.show();
    return QApplication::exec();
}
