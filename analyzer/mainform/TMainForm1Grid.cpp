#include "mainform/TMainForm1Grid.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStylePainter>
#include <algorithm>
#include <memory>

namespace loadscope::ui {

namespace {

const QColor kSilver(192, 192, 192);
constexpr int kSmallestBarExtent = 5;
constexpr Qt::Alignment kLabelAlignment = Qt::AlignLeft | Qt::AlignVCenter;

// A header of label sections. A label too long for its section ends in "…" as a cell's text
// does; Qt 6's own headers only clip it, and "DirectSound 3D softw" would not tell the user
// that the section can be widened to read the rest.
class LabelHeader final : public QHeaderView {
public:
    explicit LabelHeader(Qt::Orientation orientation) : QHeaderView(orientation) {}

protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int section) const override {
        QHeaderView::initStyleOptionForIndex(option, section);
        const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, option, this);
        const int room =
            (orientation() == Qt::Horizontal ? sectionSize(section) : width()) - 2 * margin;
        option->text = fontMetrics().elidedText(option->text, Qt::ElideRight, room);
    }
};

// The table's corner button, where the header row meets the label column, painted as the
// label cell 0, 0 of the grid.
class CornerLabel final : public QObject {
public:
    CornerLabel(QAbstractButton& corner, const QHeaderView& header, const GridModel& model)
        : QObject(&corner), header_(header), model_(model) {
        corner.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) {
            return false;
        }
        auto& corner = static_cast<QWidget&>(*watched);
        QStyleOptionHeader option;
        option.initFrom(&header_);  // looks like the header row, not like a disabled button
        option.rect = corner.rect();
        option.text = model_.cell(0, 0);
        option.textAlignment = kLabelAlignment;
        option.position = QStyleOptionHeader::OnlyOneSection;
        QStylePainter painter(&corner);
        painter.drawControl(QStyle::CE_Header, option);
        return true;
    }

private:
    const QHeaderView& header_;
    const GridModel& model_;
};

void colourSilver(QWidget& widget) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Button, kSilver);
    palette.setColor(QPalette::Window, kSilver);
    palette.setColor(QPalette::ButtonText, Qt::black);
    widget.setPalette(palette);
}

}  // namespace

// A horizontal scroll bar only as high as the room the grid leaves for it below its rows, so
// that it never covers a row.
class SlimScrollBar final : public QScrollBar {
public:
    explicit SlimScrollBar(int extent) : QScrollBar(Qt::Horizontal), extent_(extent) {}

    void setExtent(int extent) {
        extent_ = extent;
        updateGeometry();
    }
    QSize sizeHint() const override { return {QScrollBar::sizeHint().width(), extent_}; }

private:
    int extent_;
};

ResultsGrid::ResultsGrid(QWidget* parent)
    : QTableView(parent), model_(std::make_unique<GridModel>(this).release()) {
    auto bar = std::make_unique<SlimScrollBar>(kSmallestBarExtent);
    horizontalBar_ = bar.get();
    setHorizontalScrollBar(bar.release());  // the scroll area takes it over
    setModel(model_);
    setUpHeaders();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWordWrap(false);
}

// Row 0 and column 0 are Qt's own headers, so they stay in view and the user widens a column by
// dragging its edge in the header row. The model still has them as cells, hidden in the table,
// so that every cell keeps its number in the grid.
void ResultsGrid::setUpHeaders() {
    setHorizontalHeader(std::make_unique<LabelHeader>(Qt::Horizontal).release());
    setVerticalHeader(std::make_unique<LabelHeader>(Qt::Vertical).release());
    QHeaderView& top = *horizontalHeader();
    top.setMinimumSectionSize(1);
    top.setDefaultSectionSize(kCellWidth);
    top.setSectionResizeMode(QHeaderView::Interactive);
    top.setFixedHeight(kCellHeight);
    QHeaderView& side = *verticalHeader();
    side.setMinimumSectionSize(1);
    side.setDefaultSectionSize(kCellHeight);
    side.setSectionResizeMode(QHeaderView::Fixed);
    side.setFixedWidth(kCellWidth);
    for (QHeaderView* header : {&top, &side}) {
        header->setDefaultAlignment(kLabelAlignment);
        header->setSectionsClickable(false);  // a label selects nothing
        header->setHighlightSections(false);
        colourSilver(*header);
    }
    setCornerButtonEnabled(false);
    if (auto* corner = findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        std::make_unique<CornerLabel>(*corner, top, *model_).release();  // the button owns it
    }
}

void ResultsGrid::hideLabelCells() {
    setColumnHidden(0, true);
    setRowHidden(0, true);
}

void ResultsGrid::showText(const GridText& text) {
    model_->showText(text);
    hideLabelCells();  // the model's reset shows every section again
}

void ResultsGrid::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    fitHorizontalBarBelowRows();
}

// The header row and kRowsInView rows stay readable with the horizontal bar shown: the bar
// takes what is left below them, at most the style's usual thickness.
void ResultsGrid::fitHorizontalBarBelowRows() {
    const int rows = horizontalHeader()->height() + kRowsInView * kCellHeight;
    const int left = height() - 2 * frameWidth() - rows;
    const int usual = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    horizontalBar_->setExtent(
        std::clamp(left, kSmallestBarExtent, std::max(usual, kSmallestBarExtent)));
    updateGeometries();
}

void ResultsGrid::reportSelection(const QModelIndex& index) {
    if (index.isValid() && index.flags().testFlag(Qt::ItemIsSelectable)) {
        emit cellSelected(index.column(), index.row());
    }
}

void ResultsGrid::mousePressEvent(QMouseEvent* event) {
    const QModelIndex pressed = indexAt(event->position().toPoint());
    QTableView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        reportSelection(pressed);
    }
}

void ResultsGrid::keyPressEvent(QKeyEvent* event) {
    const QModelIndex before = currentIndex();
    QTableView::keyPressEvent(event);
    if (currentIndex() != before) {
        reportSelection(currentIndex());
    }
}

}  // namespace loadscope::ui
