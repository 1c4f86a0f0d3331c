/*
 * Keeps two lists of tiles and places them in the frames that ColumnGeometry computes from their
 * heights. Adding a tile only records it; layoutItems() makes it a child, shows it and sets its
 * geometry, and does so again on a resize. Taking a tile out unparents it without deleting it.
 */
#include "panels/ServerColumnView.h"

#include "panels/ColumnGeometry.h"

#include <algorithm>

ServerColumnView::ServerColumnView(QWidget* parent) : NSViewColored(parent) {}

void ServerColumnView::addColumn1Item(const Item& item) {
    removeFromStorage(item.view);
    m_column1Items.append(item);
}

void ServerColumnView::addColumn2Item(const Item& item) {
    removeFromStorage(item.view);
    m_column2Items.append(item);
}

void ServerColumnView::removeItem(QWidget* view) {
    if (view && view->parentWidget() == this)
        view->setParent(nullptr);
    removeFromStorage(view);
}

void ServerColumnView::removeFromStorage(QWidget* view) {
    for (QList<Item>* column : {&m_column1Items, &m_column2Items}) {
        const auto found = std::find_if(column->begin(), column->end(),
                                        [view](const Item& item) { return item.view == view; });
        if (found != column->end())
            column->erase(found);
    }
}

void ServerColumnView::removeAllItems() {
    for (const QList<Item>* column : {&m_column1Items, &m_column2Items}) {
        for (const Item& item : *column) {
            // A tile that has meanwhile moved into another widget keeps its new parent.
            if (item.view && item.view->parentWidget() == this)
                item.view->setParent(nullptr);
        }
    }
    m_column1Items.clear();
    m_column2Items.clear();
}

void ServerColumnView::layoutItems() {
    layoutColumn(1);
    layoutColumn(2);
}

void ServerColumnView::layoutColumn(int column) {
    QList<Item>& items = column == 1 ? m_column1Items : m_column2Items;
    // Tiles destroyed elsewhere leave null pointers; dropping them first keeps items and frames
    // matched index for index.
    items.removeIf([](const Item& item) { return item.view.isNull(); });
    QList<ColumnGeometry::Entry> entries;
    for (const Item& item : items)
        entries.append({item.view->height(), item.resizable});
    const QList<QRect> frames = ColumnGeometry::frames(column, size(), topMargin, bottomMargin, entries);
    for (qsizetype index = 0; index < items.size(); ++index) {
        QWidget* view = items[index].view;
        // Qt hides a widget when its parent changes, so a tile that joins needs show(); one
        // already here keeps its visibility.
        if (view->parentWidget() != this) {
            view->setParent(this);
            view->show();
        }
        view->setGeometry(frames[index]);
    }
}

void ServerColumnView::resizeEvent(QResizeEvent* event) {
    NSViewColored::resizeEvent(event);
    layoutItems();
}
