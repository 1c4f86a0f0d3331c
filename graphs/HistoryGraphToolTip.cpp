#include "graphs/HistoryGraphToolTip.h"

#include "graphs/GraphLabels.h"
#include "kit/NSLabel.h"

#include <QPainter>

namespace {

const QColor kPanelColor = QColor::fromRgbF(0.96f, 0.96f, 0.96f);
constexpr int kRowInset = 10;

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
    row->show();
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
