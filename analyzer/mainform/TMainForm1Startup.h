#pragma once

namespace loadscope::ui {

// Numbers are printed and parsed with "." whatever the user's regional settings. Call after the
// QApplication is created: it takes the C library's locale from the environment.
void useDotDecimalSeparator();

// Without `verbose`, Qt's notices (a missing runtime directory, font fallbacks) stay out of the
// terminal and only its errors reach standard error. Call before the QApplication is created.
void routeQtMessages(bool verbose);

}  // namespace loadscope::ui
