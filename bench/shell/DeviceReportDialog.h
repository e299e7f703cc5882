#pragma once

// The Save log command: asks where the current device's report goes, then writes it.

#include <cstdint>
#include <string>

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

// True when a report was written; false when no file was chosen or no device is listed.
bool SaveDeviceReport(QWidget& window, app::Program& program, ShellDialogs& dialogs);

}  // namespace loadprobe::shell
