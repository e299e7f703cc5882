#pragma once

// The analyzer's window as a record: every call in order, the caption, the message boxes, and
// a scripted open dialog.

#include <optional>
#include <string>
#include <vector>

#include "core/Analyzer.h"

namespace loadscope::testing {

class RecordingUi final : public AnalyzerUi {
public:
    std::optional<std::string> nextFile;  // what the open dialog returns; nullopt: cancel
    std::string caption = kCaption;
    std::vector<std::string> messages;
    std::vector<std::string> calls;

    void enableGrid() override { calls.push_back("enableGrid"); }
    void clearChart() override { calls.push_back("clearChart"); }
    std::optional<std::string> chooseFile() override {
        calls.push_back("chooseFile");
        return nextFile;
    }
    void setCaption(const std::string& text) override {
        calls.push_back("setCaption");
        caption = text;
    }
    void messageBox(const std::string& text) override {
        calls.push_back("messageBox");
        messages.push_back(text);
    }
    void gridChanged() override { calls.push_back("gridChanged"); }
};

}  // namespace loadscope::testing
