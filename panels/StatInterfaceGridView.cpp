/*
 * Keeps groups of widgets and moves them to the frames that GridGeometry computes for the current
 * width. It works in two modes, told apart by whether m_placeSize is valid: groups of items that
 * bring their own sizes, or one group of equal places that may be empty. Adding and removing only
 * edit the lists; layoutItems must follow to drop old children, choose the columns and set the
 * height. placeItems is the lighter step that keeps the columns and only computes new frames.
 */
#include "panels/StatInterfaceGridView.h"

#include <QSet>

#include <algorithm>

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
    // The widget remains a child, and visible, until the next layoutItems.
    for (QList<QPointer<QWidget>>& group : m_groups)
        group.removeAll(item);
}

void StatInterfaceGridView::removeAllItems() {
    m_groups.clear();
    // An invalid size ends the mode of places.
    m_placeSize = QSize();
}

void StatInterfaceGridView::setPlaces(int count, QSize size) {
    // Replaces all groups with one of null pointers. The places get frames at the next
    // layoutItems.
    m_groups = {QList<QPointer<QWidget>>(count)};
    m_placeSize = size;
}

void StatInterfaceGridView::setPlaceView(int place, QWidget* view) {
    // Precondition: setPlaces has been called and the place is below its count.
    m_groups.first()[place] = view;
    if (view->parentWidget() != this) {
        view->setParent(this);
        // Qt hides a widget when its parent changes.
        view->show();
    }
    // Before the first layout there is no frame; placeItems positions the view later.
    if (place < m_frames.groups.value(0).size())
        view->setGeometry(m_frames.groups.first()[place]);
}

QWidget* StatInterfaceGridView::placeView(int place) const {
    return m_groups.first()[place];
}

std::pair<int, int> StatInterfaceGridView::placesNear(std::pair<int, int> span) const {
    // A page of a few keeps every view, as pages always did.
    constexpr qsizetype kAllViewsUpTo = 100;
    if (m_frames.groups.isEmpty())
        return {0, 0};
    const QList<QRect>& frames = m_frames.groups.first();
    if (frames.size() <= kAllViewsUpTo)
        return {0, int(frames.size())};
    const int top = span.first;
    const int bottom = span.second;
    // The frames go down row by row.
    const auto first = std::partition_point(frames.begin(), frames.end(),
                                            [top](const QRect& frame) { return frame.bottom() < top; });
    // Starting from first keeps the range from running backwards. In a long single column with
    // frames 220 high at 0, 230 and 460, a span of 240 to 450 gives {1, 2}: only the second frame
    // meets it.
    const auto end = std::partition_point(first, frames.end(),
                                          [bottom](const QRect& frame) { return frame.top() < bottom; });
    return {int(first - frames.begin()), int(end - frames.begin())};
}

QList<QList<QSize>> StatInterfaceGridView::itemSizes() const {
    // Empty places count too, so the height covers the whole list whether or not views exist.
    if (m_placeSize.isValid())
        return {QList<QSize>(m_groups.first().size(), m_placeSize)};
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
    // The first item's width stands for its group; an empty group gets one column.
    for (const QList<QSize>& group : itemSizes())
        columns.append(group.isEmpty() ? 1
                                       : GridGeometry::columnsFor(m_columns, width, group.first().width()));
    return columns;
}

int StatInterfaceGridView::heightForWidth(int width) const {
    return GridGeometry::frames(width, columnsFor(width), itemSizes()).contentHeight;
}

void StatInterfaceGridView::layoutItems() {
    QSet<QWidget*> items;
    for (const QList<QPointer<QWidget>>& group : std::as_const(m_groups)) {
        for (const QPointer<QWidget>& item : group) {
            if (item)
                items.insert(item);
        }
    }
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Detached, not deleted: the widget is hidden and belongs to whoever still holds it.
        if (!items.contains(child))
            child->setParent(nullptr);
    }
    const QList<QList<QSize>> sizes = itemSizes();
    m_groupColumns = columnsFor(width());
    for (qsizetype group = 0; group < sizes.size(); ++group) {
        if (m_columns == 0 && !sizes[group].isEmpty())
            m_lastColumns = m_groupColumns[group];
    }
    // Sets m_contentHeight, so it must run before the height is compared.
    placeItems();
    if (height() != m_contentHeight)
        resize(width(), m_contentHeight);
}

void StatInterfaceGridView::placeItems() {
    m_frames = GridGeometry::frames(width(), m_groupColumns, itemSizes());
    const GridGeometry::Frames& frames = m_frames;
    for (qsizetype group = 0; group < m_groups.size(); ++group) {
        qsizetype placed = 0;
        for (const QPointer<QWidget>& item : std::as_const(m_groups[group])) {
            // An empty place keeps its frame.
            if (!item) {
                // In the mode of items a null entry is a destroyed widget that itemSizes left out,
                // so it uses up no frame. After A, null, C, the view C gets frame 1 there but
                // frame 2 among places.
                placed += m_placeSize.isValid() ? 1 : 0;
                continue;
            }
            if (item->parentWidget() != this) {
                item->setParent(this);
                item->show();
            }
            item->setGeometry(frames.groups[group][placed++]);
        }
    }
    m_contentHeight = frames.contentHeight;
    // Sent after m_frames is renewed, so a receiver can call placesNear and setPlaceView at once.
    if (m_placeSize.isValid())
        emit placesMoved();
}

void StatInterfaceGridView::resizeEvent(QResizeEvent* event) {
    NSViewFlipped::resizeEvent(event);
    const QList<QList<QSize>> sizes = itemSizes();
    if (m_columns == 0 && !sizes.isEmpty() && !sizes.first().isEmpty() &&
        GridGeometry::columnsFor(0, width(), sizes.first().first().width()) != m_lastColumns) {
        layoutItems();
        return;
    }
    // The counts differ when groups were added or removed since the last layoutItems; placing then
    // waits for that call.
    if (m_groupColumns.size() == m_groups.size())
        placeItems();
}
