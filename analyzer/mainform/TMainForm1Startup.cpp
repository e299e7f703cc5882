/*
 * Sets process-wide startup state: numbers formatted in the C locale, and an optional Qt message
 * filter.
 */
#include "mainform/TMainForm1Startup.h"

#include <QLocale>
#include <QtGlobal>
#include <clocale>
#include <iostream>

namespace loadscope::ui {

namespace {

void onlyQtErrors(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        std::cerr << message.toStdString() << '\n';
    }
}

}  // namespace

void useDotDecimalSeparator() {
    // Both the C library and Qt's default locale are set, because each formats numbers on its own.
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());
}

void routeQtMessages(bool verbose) {
    // Passing a null handler puts back Qt's default handler.
    qInstallMessageHandler(verbose ? nullptr : onlyQtErrors);
}
}  // namespace loadscope::ui
