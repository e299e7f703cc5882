#include "mainform/TMainForm1Startup.h"

#include <QLocale>
#include <clocale>

namespace loadscope::ui {

void useDotDecimalSeparator() {
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());
}

}  // namespace loadscope::ui
