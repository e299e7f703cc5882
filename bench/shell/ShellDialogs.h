#pragma once

// The modal boxes the window opens. The desktop shows Qt's; tests answer from a script.

#include <string>
#include <string_view>

#include "platform/Host.h"

class QImage;
class QWidget;

namespace loadprobe::shell {

struct SaveRequest {
    std::string title;
    std::string filterText;  // what the user reads, e.g. "Plain text files [*.txt]"
    std::string filter;      // the pattern it stands for, e.g. "*.txt"
    std::string defaultName;
};

struct SaveAnswer {
    enum class Outcome { Chosen, Cancelled, InvalidName };
    Outcome outcome = Outcome::Cancelled;
    std::string file;  // the chosen path when Chosen
};

class ShellDialogs {
public:
    virtual ~ShellDialogs() = default;

    // owner may be null: a box of its own on the desktop.
    virtual void messageBox(QWidget* owner, std::string_view text, std::string_view title,
                            platform::MessageIcon icon) = 0;
    // InvalidName when the default name cannot name a file here; nothing is shown then.
    virtual SaveAnswer saveFile(QWidget& owner, const SaveRequest& request) = 0;
    virtual void about(QWidget& owner, const QImage& picture) = 0;
};

// The desktop's own boxes: QMessageBox, QFileDialog and the about box.
class QtDialogs final : public ShellDialogs {
public:
    void messageBox(QWidget* owner, std::string_view text, std::string_view title,
                    platform::MessageIcon icon) override;
    SaveAnswer saveFile(QWidget& owner, const SaveRequest& request) override;
    void about(QWidget& owner, const QImage& picture) override;
};

// False for names no file here can carry: empty, with a slash or NUL, or longer than a file
// name may be.
bool isValidFileName(std::string_view name);

}  // namespace loadprobe::shell
