#pragma once

namespace loadscope::ui {

// Numbers are printed and parsed with "." whatever the user's regional settings. Call after the
// QApplication is created: it takes the C library's locale from the environment.
void useDotDecimalSeparator();

}  // namespace loadscope::ui
