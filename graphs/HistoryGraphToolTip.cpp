/*
 * Draws the hover panel and keeps its rows as wide as the insets allow. The constructor adds the
 * two labels; graph classes then add rows through addRow, or through addLegendRows when the panel
 * should also be sized to fit. Both record a row with its top offset in m_rows, which layoutRows
 * walks after each addition and each resize.
 */
#include "graphs/HistoryGraphToolTip.h"

#include "graphs/GraphLabels.h"
#include "graphs/GraphLegendRow.h"
#include "kit/NSLabel.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

const QColor kPanelColor = QColor::fromRgbF(0.96f, 0.96f, 0.96f);
constexpr int kRowInset = 10;
constexpr int kFirstLegendRow = 50;
constexpr int kLegendRowHeight = 15;
constexpr int kMinimumWidth = 120;
// The room a legend row takes beside its name and its value.
constexpr int kLegendRowSpace = 24;

} // namespace

HistoryGraphToolTip::HistoryGraphToolTip(QWidget* parent)
    : QWidget(parent)
    , m_dateLabel(GraphLabels::makeSemiboldLabel({}, TextAlignment::Center, this))
    , m_timeLabel(GraphLabels::makeSemiboldLabel({}, TextAlignment::Center, this)) {
    m_dateLabel->setTextColor(GraphLabels::toolTipTextColor());
    m_timeLabel->setTextColor(GraphLabels::toolTipTextColor());
    addRow(m_dateLabel, 10);
    addRow(m_timeLabel, 25);
    resize(150, 90);
}

void HistoryGraphToolTip::addRow(QWidget* row, int top) {
    row->setParent(this);
    m_rows.push_back({row, top});
    layoutRows();
    // Giving a widget a new parent hides it, and a child added to a visible panel stays hidden
    // until shown.
    row->show();
}

void HistoryGraphToolTip::addLegendRows(const std::vector<GraphLegendRow*>& rows, int valueWidth,
                                        int maxWidth) {
    double widestLabel = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        addRow(rows[i], kFirstLegendRow + kLegendRowHeight * int(i));
        widestLabel = std::max(widestLabel, rows[i]->label()->sizeWithAttributes().width());
    }
    // A widest name of 50 and a value width of 65 need 50 + 24 + 65 = 139; a name of 20 needs 109
    // and gets 120. The limit is applied last, so a maxWidth under 120 wins.
    const double width = std::min(
        double(maxWidth), std::max(double(kMinimumWidth), widestLabel + kLegendRowSpace + valueWidth));
    // Three rows make the panel 50 + 45 + 10 = 105 high.
    resize(int(std::ceil(width)), kFirstLegendRow + kLegendRowHeight * int(rows.size()) + kRowInset);
}

void HistoryGraphToolTip::layoutRows() {
    for (const Row& row : m_rows)
        row.view->setGeometry(kRowInset, row.top, width() - 2 * kRowInset, row.view->height());
}

void HistoryGraphToolTip::resizeEvent(QResizeEvent*) {
    layoutRows();
}

void HistoryGraphToolTip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kPanelColor);
    painter.drawRoundedRect(rect(), 5, 5);
}
