/*
 * Paints a tile's title on one centred line and shortens it with an ellipsis when it is wider than
 * the view.
 */
#include "panels/StatInterfaceHeaderView.h"

#include "kit/InterfaceFonts.h"

#include <QFontMetrics>
#include <QPainter>

StatInterfaceHeaderView::StatInterfaceHeaderView(QWidget* parent) : QWidget(parent) {}

void StatInterfaceHeaderView::setLabel(const QString& label) {
    m_label = label;
    update();
}

void StatInterfaceHeaderView::paintEvent(QPaintEvent*) {
    // The title's line stands 7 points above the view's bottom, 15 high.
    const QRect line(0, height() - 7 - 15, width(), 15);
    const QFont font = fontWithName("Helvetica Bold", 11);
    QPainter painter(this);
    painter.setFont(font);
    painter.setPen(titleColor());
    // The width is measured on the capitals, in the font that draws them, as they run wider than
    // the label.
    painter.drawText(line, Qt::AlignCenter,
                     QFontMetrics(font).elidedText(m_label.toUpper(), Qt::ElideRight, width()));
}
