/*
 * Builds the file names the save dialog offers for the current device's report, and runs that
 * dialog. It first offers a name built from the device description. If the dialog rejects that
 * name as invalid, it asks once more with a name built from the device index. Only a file the user
 * actually chose leads to writing the report.
 */
#include "shell/DeviceReportDialog.h"

#include <algorithm>

#include "app/DeviceReport.h"
#include "app/Program.h"
#include "app/ReportTexts.h"
#include "platform/Format.h"
#include "shell/ShellDialogs.h"

namespace loadprobe::shell {

namespace {

constexpr size_t kMaxReportName = 259;

SaveRequest requestFor(std::string name) {
    return {app::text::kDialogTitle, app::text::kDialogFilterText, app::text::kDialogFilter,
            std::move(name)};
}

}  // namespace

std::string defaultReportName(const std::string& description) {
    std::string name = format(app::text::kDefaultName, description.c_str());
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c == '\\' || c == '/' || c == ':'; }, '_');
    // The cut comes after the character replacement, so the limit holds for the final name. A
    // 300-character result keeps its first 259 characters.
    if (name.size() > kMaxReportName) name.resize(kMaxReportName);
    return name;
}

std::string fallbackReportName(int32_t device) {
    return format(app::text::kFallbackName, device);
}

app::SavedReport SaveDeviceReport(QWidget& window, app::Program& program, ShellDialogs& dialogs) {
    sound::TestDevice& device = program.device();
    const int32_t index = device.currentDevice();
    const sound::DeviceInfo* info = device.devices().find(index);
    // If no device is listed at the current index, it returns an empty result with no reason
    // given.
    if (info == nullptr) return {};
    SaveAnswer answer = dialogs.saveFile(window, requestFor(defaultReportName(info->description)));
    if (answer.outcome == SaveAnswer::Outcome::InvalidName) {
        answer = dialogs.saveFile(window, requestFor(fallbackReportName(index)));
    }
    if (answer.outcome != SaveAnswer::Outcome::Chosen) return {};
    return app::writeDeviceReport(program, answer.file);
}

}  // namespace loadprobe::shell
