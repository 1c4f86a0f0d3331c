#include "panels/StatsSectionsBackground.h"

#include <QPainter>
#include <QPainterPath>

StatsSectionsBackground::StatsSectionsBackground(QWidget* parent)
    : QWidget(parent)
    , m_backgroundRect(rect()) {}

void StatsSectionsBackground::setModule(bool module) {
    m_module = module;
    m_cornerRadius = kCornerRadius;
    m_backgroundRect = rect().adjusted(kInset, kInset, -kInset, -kInset);
    update();
}

void StatsSectionsBackground::setDrawBackground(bool draw) {
    m_drawBackground = draw;
    if (!draw)
        m_color = Qt::transparent;
    update();
}

void StatsSectionsBackground::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_backgroundRect = m_module ? rect().adjusted(kInset, kInset, -kInset, -kInset) : rect();
}

void StatsSectionsBackground::paintEvent(QPaintEvent*) {
    if (m_color.alpha() == 0 || m_backgroundRect.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(m_backgroundRect, m_cornerRadius, m_cornerRadius);
    painter.fillPath(path, m_color);
}
