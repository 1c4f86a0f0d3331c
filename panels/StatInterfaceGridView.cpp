#include "panels/StatInterfaceGridView.h"

#include "panels/GridGeometry.h"

StatInterfaceGridView::StatInterfaceGridView(QWidget* parent) : NSViewFlipped(parent) {}

void StatInterfaceGridView::addGroup() {
    m_groups.append(QList<QPointer<QWidget>>());
}

void StatInterfaceGridView::addItems(const QList<QWidget*>& items) {
    if (m_groups.isEmpty())
        addGroup();
    for (QWidget* item : items)
        m_groups.first().append(item);
}

void StatInterfaceGridView::addItem(QWidget* item) {
    if (m_groups.isEmpty())
        addGroup();
    m_groups.last().append(item);
}

void StatInterfaceGridView::removeItem(QWidget* item) {
    for (QList<QPointer<QWidget>>& group : m_groups)
        group.removeAll(item);
}

void StatInterfaceGridView::removeAllItems() {
    m_groups.clear();
}

QList<QList<QSize>> StatInterfaceGridView::itemSizes() const {
    QList<QList<QSize>> sizes;
    for (const QList<QPointer<QWidget>>& group : m_groups) {
        QList<QSize>& groupSizes = sizes.emplace_back();
        for (const QPointer<QWidget>& item : group) {
            if (item)
                groupSizes.append(item->size());
        }
    }
    return sizes;
}

QList<int> StatInterfaceGridView::columnsFor(int width) const {
    QList<int> columns;
    for (const QList<QSize>& group : itemSizes())
        columns.append(group.isEmpty() ? 1
                                       : GridGeometry::columnsFor(m_columns, width, group.first().width()));
    return columns;
}

int StatInterfaceGridView::heightForWidth(int width) const {
    return GridGeometry::frames(width, columnsFor(width), itemSizes()).contentHeight;
}

void StatInterfaceGridView::layoutItems() {
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        const bool isItem =
            std::any_of(m_groups.begin(), m_groups.end(),
                        [child](const QList<QPointer<QWidget>>& group) { return group.contains(child); });
        if (!isItem)
            child->setParent(nullptr);
    }
    const QList<QList<QSize>> sizes = itemSizes();
    m_groupColumns = columnsFor(width());
    for (qsizetype group = 0; group < sizes.size(); ++group) {
        if (m_columns == 0 && !sizes[group].isEmpty())
            m_lastColumns = m_groupColumns[group];
    }
    placeItems();
    if (height() != m_contentHeight)
        resize(width(), m_contentHeight);
}

void StatInterfaceGridView::placeItems() {
    const QList<QList<QSize>> sizes = itemSizes();
    const GridGeometry::Frames frames = GridGeometry::frames(width(), m_groupColumns, sizes);
    for (qsizetype group = 0; group < m_groups.size(); ++group) {
        qsizetype placed = 0;
        for (const QPointer<QWidget>& item : std::as_const(m_groups[group])) {
            if (!item)
                continue;
            if (item->parentWidget() != this) {
                item->setParent(this);
                item->show();
            }
            item->setGeometry(frames.groups[group][placed++]);
        }
    }
    m_contentHeight = frames.contentHeight;
}

void StatInterfaceGridView::resizeEvent(QResizeEvent* event) {
    NSViewFlipped::resizeEvent(event);
    const QList<QList<QSize>> sizes = itemSizes();
    if (m_columns == 0 && !sizes.isEmpty() && !sizes.first().isEmpty() &&
        GridGeometry::columnsFor(0, width(), sizes.first().first().width()) != m_lastColumns) {
        layoutItems();
        return;
    }
    if (m_groupColumns.size() == m_groups.size())
        placeItems();
}
