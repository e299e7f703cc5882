#include "shell/ShellHost.h"

#include <QCoreApplication>
#include <QWidget>
#include <cstdio>

#include "shell/ShellDialogs.h"
#include "shell/TestScreen.h"

namespace loadprobe::shell {

void ShellHost::messageBox(std::string_view text, std::string_view title,
                           platform::MessageIcon icon) {
    dialogs_.messageBox(&window_, text, title, icon);
}

void ShellHost::consoleText(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void ShellHost::beep(uint32_t frequencyHz, uint32_t durationMs) {
    if (tone_) tone_(frequencyHz, durationMs);
}

bool ShellHost::enterTestScreen() {
    return screen_.enter(window_, picture_);
}

void ShellHost::leaveTestScreen() {
    screen_.leave(window_);
}

void ShellHost::flushDrawing() {
    // The run holds the window's thread from here on: let the screen show, but take no input,
    // so nothing the user clicks meanwhile can start a second run inside this one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace loadprobe::shell
