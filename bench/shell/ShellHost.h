#pragma once

// The window's side of the host: message boxes owned by the main window, beeps through the
// given tone, and the full-screen test screen.

#include <QImage>
#include <functional>

#include "platform/Host.h"

class QWidget;

namespace loadprobe::shell {

class ShellDialogs;
class TestScreen;

using Tone = std::function<void(uint32_t frequencyHz, uint32_t durationMs)>;

class ShellHost final : public platform::Host {
public:
    ShellHost(QWidget& window, ShellDialogs& dialogs, TestScreen& screen, Tone tone)
        : window_(window), dialogs_(dialogs), screen_(screen), tone_(std::move(tone)) {}

    // The picture the test screen shows.
    void setTestPicture(const QImage& picture) { picture_ = picture; }

    void messageBox(std::string_view text, std::string_view title,
                    platform::MessageIcon icon) override;
    void consoleText(std::string_view text) override;
    void beep(uint32_t frequencyHz, uint32_t durationMs) override;
    bool enterTestScreen() override;
    void leaveTestScreen() override;
    void flushDrawing() override;

private:
    QWidget& window_;
    ShellDialogs& dialogs_;
    TestScreen& screen_;
    Tone tone_;
    QImage picture_;
};

}  // namespace loadprobe::shell
