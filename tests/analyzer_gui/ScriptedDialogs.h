#pragma once

// The window's dialogs for tests: the open dialog answers from a script, message boxes are
// recorded.

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mainform/TMainForm1.h"

namespace loadscope::testing {

struct DialogScript {
    std::deque<std::optional<std::string>> files;  // empty entry: cancelled
    std::vector<std::string> messages;
    int dialogsShown = 0;
};

class ScriptedDialogs final : public ui::FormDialogs {
public:
    explicit ScriptedDialogs(DialogScript& script) : script_(script) {}

    std::optional<std::string> chooseFile(QWidget&) override {
        ++script_.dialogsShown;
        if (script_.files.empty()) {
            return std::nullopt;
        }
        auto file = script_.files.front();
        script_.files.pop_front();
        return file;
    }
    void messageBox(QWidget&, const std::string& text) override {
        script_.messages.push_back(text);
    }

private:
    DialogScript& script_;
};

// Every cell of the window's grid as shown, column by column.
inline std::vector<std::vector<std::string>> tableText(const ui::ResultsGrid& table) {
    std::vector<std::vector<std::string>> columns(static_cast<std::size_t>(table.columnCount()));
    for (int column = 0; column < table.columnCount(); ++column) {
        for (int row = 0; row < table.rowCount(); ++row) {
            columns[static_cast<std::size_t>(column)].push_back(
                table.cellText(column, row).toStdString());
        }
    }
    return columns;
}

}  // namespace loadscope::testing
