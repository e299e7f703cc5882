/*
 * Builds the analyzer's fixed-size window, places the chart, the results grid and two buttons, and
 * connects their signals to the handlers. The handlers run the Analyzer's work inside guarded, so
 * a std::exception becomes a message box and the window keeps running. The Analyzer reports back
 * through the AnalyzerUi overrides, which forward to the chart, the grid or the FormDialogs given
 * at construction. The grid starts disabled and already filled from the Analyzer's grid text; it
 * is enabled only when the Analyzer calls enableGrid.
 */
#include "mainform/TMainForm1.h"

#include <exception>

#include "mainform/UiTexts.h"

namespace loadscope::ui {

namespace {

const QColor kSilver(192, 192, 192);

QFont windowFont() {
    QFont font(kWindowFont);
    font.setPixelSize(11);
    return font;
}

void styleButton(QToolButton& button, const char* text) {
    button.setText(text);
    button.setAutoRaise(true);  // flat until the mouse is over it
    button.setToolButtonStyle(Qt::ToolButtonTextOnly);
}

}  // namespace

// Members start in declaration order: dialogs_ first, then the children with this window as
// parent, and analyzer_ last, so the Analyzer already exists when the body asks it for its grid.
TMainForm1::TMainForm1(std::unique_ptr<FormDialogs> dialogs, ChartView::Animation animation)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      dialogs_(std::move(dialogs)),
      chart_(animation, this),
      grid_(this),
      openButton_(this),
      exitButton_(this) {
    setWindowTitle(kCaption);
    setGeometry(kClientLeft, kClientTop, kClientWidth, kClientHeight);
    // The fixed size matches the geometry just set, so the window cannot be resized and
    // placeChildren's absolute positions stay valid.
    setFixedSize(kClientWidth, kClientHeight);
    QPalette ground = palette();
    ground.setColor(QPalette::Window, kSilver);
    setPalette(ground);
    // Without auto-fill the silver Window colour of the palette would not be painted behind the
    // children.
    setAutoFillBackground(true);
    setFont(windowFont());

    placeChildren();
    grid_.setToolTip(kGridToolTip);
    grid_.setEnabled(false);
    grid_.showText(analyzer_.grid());
    styleButton(openButton_, kOpenButton);
    styleButton(exitButton_, kExitButton);

    // With this as the context object, each connection is dropped when the window is destroyed, so
    // a lambda never runs on a destroyed window.
    connect(&openButton_, &QToolButton::clicked, this, [this] { GetDataBtnClick(); });
    connect(&exitButton_, &QToolButton::clicked, this, [this] { SpeedButton3Click(); });
    connect(&grid_, &ResultsGrid::cellSelected, this,
            [this](int column, int row) { StringGrid1SelectCell(column, row); });
}

void TMainForm1::placeChildren() {
    chart_.setGeometry(4, 4, kChartWidth, kChartHeight);
    grid_.setGeometry(4, 272, 585, 149);
    openButton_.setGeometry(4, 428, 97, 29);
    exitButton_.setGeometry(496, 428, 93, 29);
}

template <typename Handler>
void TMainForm1::guarded(Handler&& handler) {
    // Exceptions must not cross Qt's event loop; they end in the general error display.
    try {
        handler();
    } catch (const std::exception& error) {
        // Only exceptions derived from std::exception are caught; any other kind still propagates
        // out of the handler.
        messageBox(error.what());
    }
}

void TMainForm1::GetDataBtnClick() {
    guarded([this] { analyzer_.GetDataBtnClick(); });
}

// If selectColumn throws, showLines is never reached and the chart keeps the lines it had.
void TMainForm1::StringGrid1SelectCell(int column, int /*row*/) {
    // The row does not matter: any cell of a set's column draws that set.
    guarded([this, column] { chart_.showLines(analyzer_.selectColumn(column)); });
}

void TMainForm1::SpeedButton3Click() {
    close();
}

void TMainForm1::enableGrid() {
    grid_.setEnabled(true);
}

void TMainForm1::clearChart() {
    chart_.clearLines();
}

std::optional<std::string> TMainForm1::chooseFile() {
    return dialogs_->chooseFile(*this);
}

void TMainForm1::setCaption(const std::string& caption) {
    setWindowTitle(QString::fromStdString(caption));
}

void TMainForm1::messageBox(const std::string& text) {
    dialogs_->messageBox(*this, text);
}

void TMainForm1::gridChanged() {
    // The whole grid text is read again; showText hides the label row and column once more after
    // the model's reset.
    grid_.showText(analyzer_.grid());
}

}  // namespace loadscope::ui
