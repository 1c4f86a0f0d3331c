/*
 * Paints the tile's background: the setters store state and request a repaint, and paintEvent
 * fills backgroundRect with the current colour.
 */
#include "panels/StatsSectionsBackground.h"

#include <QPainter>
#include <QPainterPath>

StatsSectionsBackground::StatsSectionsBackground(QWidget* parent) : NSViewColored(parent) {}

void StatsSectionsBackground::setModule(bool module) {
    m_module = module;
    update();
}

void StatsSectionsBackground::setDrawBackground(bool draw) {
    m_drawBackground = draw;
    if (!draw)
        m_color = Qt::transparent;
    update();
}

QRect StatsSectionsBackground::backgroundRect() const {
    // A module of 192 by 83 fills 182 by 73, starting at 5, 5.
    return m_module ? rect().adjusted(kInset, kInset, -kInset, -kInset) : rect();
}

void StatsSectionsBackground::paintEvent(QPaintEvent*) {
    const QRect area = backgroundRect();
    // A module no larger than its two insets leaves an empty area.
    if (m_color.alpha() == 0 || area.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int radius = m_module ? kCornerRadius : 0;
    QPainterPath path;
    path.addRoundedRect(area, radius, radius);
    painter.fillPath(path, m_color);
}
