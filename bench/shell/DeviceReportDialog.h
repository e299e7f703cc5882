#pragma once

// The Save log command: asks where the current device's report goes, then writes it.

#include <cstdint>
#include <string>

#include "app/DeviceReport.h"

class QWidget;

namespace loadprobe::app {
class Program;
}

namespace loadprobe::shell {

class ShellDialogs;

// The description with "\", "/" and ":" made "_", plus ".txt"; at most 259 characters.
std::string defaultReportName(const std::string& description);
// The name offered when the dialog refuses the default one.
std::string fallbackReportName(int32_t device);

// Whether a report was written, and why not when it could not be (no file chosen or no
// device listed give no reason).
app::SavedReport SaveDeviceReport(QWidget& window, app::Program& program, ShellDialogs& dialogs);

}  // namespace loadprobe::shell
