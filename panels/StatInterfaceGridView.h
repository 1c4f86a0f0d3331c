#pragma once

#include "kit/NSViewFlipped.h"

#include <QList>
#include <QPointer>
#include <QSizeF>

// The document of pages that list many like items: groups of equally sized items in rows of a fixed or
// automatic number of columns (GridGeometry). Its height is that of its content. An automatic grid lays
// its items out again when a change of width changes how many fit; any other change of width only spreads
// the rows anew.
class StatInterfaceGridView : public NSViewFlipped {
    Q_OBJECT
public:
    explicit StatInterfaceGridView(QWidget* parent = nullptr);

    void addGroup();
    // Into the first group, which is made when there is none.
    void addItems(const QList<QWidget*>& items);
    // Into the last group, which is made when there is none.
    void addItem(QWidget* item);
    void removeItem(QWidget* item);
    void removeAllItems();
    // Takes out every view that is not an item any more and places the items.
    void layoutItems();

    int columns() const { return m_columns; }
    // 0: as many as fit.
    void setColumns(int columns) { m_columns = columns; }
    int lastColumns() const { return m_lastColumns; }
    QSizeF minimumSize;
    int contentHeight() const { return m_contentHeight; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QList<QList<QSize>> itemSizes() const;
    QList<int> columnsFor(int width) const;
    void placeItems();

    QList<QList<QPointer<QWidget>>> m_groups;
    int m_columns = 1;
    int m_lastColumns = 0;
    QList<int> m_groupColumns;
    int m_contentHeight = 0;
};
