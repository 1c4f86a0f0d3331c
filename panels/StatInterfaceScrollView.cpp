/*
 * Lays out a scrolled page whose document follows the width of the visible area. setSections
 * records the sections with their heights, and fitDocument places them and sizes the document,
 * again on each resize. The document widget has to be set before the sections, which become its
 * children.
 */
#include "panels/StatInterfaceScrollView.h"

#include "panels/StackGeometry.h"
#include "platform/ScrollerStyle.h"

#include <QScrollBar>

StatInterfaceScrollView::StatInterfaceScrollView(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // fitDocument alone sizes the document.
    setWidgetResizable(false);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, pageColor());
    setPalette(colours);
    setAutoFillBackground(true);
    viewport()->setPalette(colours);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setStyleSheet(QString::fromLatin1(scrollerStyleSheet()));
    resize(320, 480);
}

void StatInterfaceScrollView::setSections(const QList<QWidget*>& sections, bool history) {
    m_sections.clear();
    for (QWidget* section : sections) {
        section->setParent(widget());
        // Changing the parent hides a widget, so it has to be shown again.
        section->show();
        m_sections.append({section, section->height()});
    }
    m_history = history;
    fitDocument();
}

QSize StatInterfaceScrollView::visibleSize() const {
    // A hidden scroll view has not laid its viewport out yet.
    return isVisible() ? viewport()->size() : maximumViewportSize();
}

std::pair<int, int> StatInterfaceScrollView::spanNearSight() const {
    // The larger of the two heights counts, as the viewport of a page not yet laid out may still
    // be small. With a screen of 480 and the page scrolled to 1000 the span is 520 to 1960; at the
    // top it starts at -480.
    const int screen = std::max(height(), viewport()->height());
    const int top = verticalScrollBar()->value();
    return {top - screen, top + 2 * screen};
}

void StatInterfaceScrollView::fitDocument() {
    QWidget* document = widget();
    if (!document)
        return;
    const QSize visible = visibleSize();
    if (m_sections.isEmpty()) {
        const int width = visible.width();
        document->resize(width, document->hasHeightForWidth() ? document->heightForWidth(width)
                                                              : document->height());
        return;
    }
    QList<int> heights;
    for (const Section& section : m_sections)
        heights.append(section.height);
    const StackGeometry::Stack stack = StackGeometry::frames(
        visible.width(), heights, m_history ? std::optional<int>(visible.height()) : std::nullopt);
    for (qsizetype index = 0; index < m_sections.size(); ++index) {
        // A section deleted meanwhile is skipped, but its height still counts, so frames and
        // sections keep the same index.
        if (m_sections[index].view)
            m_sections[index].view->setGeometry(stack.frames[index]);
    }
    document->resize(visible.width(), stack.contentHeight);
}

void StatInterfaceScrollView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    fitDocument();
}
