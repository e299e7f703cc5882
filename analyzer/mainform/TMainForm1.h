#pragma once

// The analyzer's window: chart, results grid, "Open XML-file" and "Exit". The work itself is the
// Analyzer's; the window shows what it reports through AnalyzerUi.

#include <QToolButton>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "core/Analyzer.h"
#include "mainform/Chart.h"
#include "mainform/TMainForm1Grid.h"

namespace loadscope::ui {

inline constexpr int kClientLeft = 190;
inline constexpr int kClientTop = 112;
inline constexpr int kClientWidth = 592;
inline constexpr int kClientHeight = 462;

// The window's modal parts, replaceable so tests can script the chosen file and record the
// message boxes without a dialog.
class FormDialogs {
public:
    virtual ~FormDialogs() = default;
    // The open dialog; empty when cancelled. The path in the file system's encoding.
    virtual std::optional<std::string> chooseFile(QWidget& parent) = 0;
    virtual void messageBox(QWidget& parent, const std::string& text) = 0;
};

// QFileDialog and QMessageBox.
std::unique_ptr<FormDialogs> makeQtDialogs();

class TMainForm1 : public QWidget, public AnalyzerUi {
    Q_OBJECT

public:
    explicit TMainForm1(std::unique_ptr<FormDialogs> dialogs = makeQtDialogs(),
                        ChartView::Animation animation = ChartView::Animation::On);

    // The window's event handlers. An error that escapes one is shown in a message box and the
    // window goes on.
    void GetDataBtnClick();
    void StringGrid1SelectCell(int column, int row);
    void SpeedButton3Click();

    ChartView& Chart1() { return chart_; }
    ResultsGrid& StringGrid1() { return grid_; }
    QToolButton& SpeedButton1() { return openButton_; }
    QToolButton& SpeedButton3() { return exitButton_; }
    const Analyzer& analyzer() const { return analyzer_; }

    // AnalyzerUi
    void enableGrid() override;
    void clearChart() override;
    std::optional<std::string> chooseFile() override;
    void setCaption(const std::string& caption) override;
    void messageBox(const std::string& text) override;
    void gridChanged() override;

private:
    template <typename Handler>
    void guarded(Handler&& handler);
    void placeChildren();

    std::unique_ptr<FormDialogs> dialogs_;
    // Children by value: each leaves its parent when destroyed, before the window itself.
    ChartView chart_;
    ResultsGrid grid_;
    QToolButton openButton_;
    QToolButton exitButton_;
    Analyzer analyzer_{*this};
};

}  // namespace loadscope::ui
