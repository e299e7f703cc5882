#include "scaling/ScalingLegend.h"

#include <QFontMetricsF>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <vector>

#include "scaling/ScalingTexts.h"

namespace loadscope::ui {

namespace {

// What the legend takes beyond the rows of text: the space between entries and around the legend,
// as Qt Charts lays them out.
constexpr qreal kEntryGap = 8;
constexpr qreal kLegendMargins = 40;

QStringList nameParts(const QString& name) {
    return name.split(QString(kNameSeparator));
}

// The label's text is rich text: the parts are escaped and each ends its row with the dash.
QString wrapped(const QString& name) {
    QStringList parts = nameParts(name);
    for (QString& part : parts) {
        part = part.toHtmlEscaped();
    }
    return parts.join(QString(kNameSeparator).trimmed().prepend(' ') + "<br>");
}

bool wrappedFits(const std::vector<QLegendMarker*>& entries, const QFont& font, qreal height) {
    qreal needed = kLegendMargins;
    const qreal row = QFontMetricsF(font).lineSpacing();
    for (QLegendMarker* entry : entries) {
        needed += static_cast<qreal>(nameParts(entry->series()->name()).size()) * row + kEntryGap;
    }
    return needed <= height;
}

}  // namespace

QString moreLinesEntry(std::size_t lines) {
    if (lines <= kMostLegendEntries) {
        return {};
    }
    return kMoreLinesStart + QString::number(lines - kMostLegendEntries) + kMoreLinesEnd;
}

void labelScalingLegend(QChart& chart, qreal height) {
    QLegend& legend = *chart.legend();
    std::vector<QLegendMarker*> entries;
    for (QAbstractSeries* series : chart.series()) {
        if (qobject_cast<QLineSeries*>(series) != nullptr) {
            const QList<QLegendMarker*> markers = legend.markers(series);
            entries.insert(entries.end(), markers.begin(), markers.end());
        }
    }
    const bool wrap = wrappedFits(entries, legend.font(), height);
    for (QLegendMarker* entry : entries) {
        const QString name = entry->series()->name();
        entry->setLabel(wrap ? wrapped(name) : name);
    }
}

}  // namespace loadscope::ui
