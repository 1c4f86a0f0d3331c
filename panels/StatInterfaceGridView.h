#pragma once

#include "kit/NSViewFlipped.h"
#include "panels/GridGeometry.h"

#include <QList>
#include <QPointer>
#include <QSizeF>

#include <utility>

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

    // One group of `count` places of one size, for pages of thousands of like items: a place shows a view
    // only once setPlaceView gives it one; the others stay empty. removeAllItems ends it.
    void setPlaces(int count, QSize size);
    void setPlaceView(int place, QWidget* view);
    QWidget* placeView(int place) const;
    // The places that want views, first and past the last: every place of a grid of a few, else those that
    // meet the span from top to bottom.
    std::pair<int, int> placesNear(std::pair<int, int> span) const;

    int columns() const { return m_columns; }
    // 0: as many as fit.
    void setColumns(int columns) { m_columns = columns; }
    int lastColumns() const { return m_lastColumns; }
    QSizeF minimumSize;
    int contentHeight() const { return m_contentHeight; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    // The places have new frames: another set of them may be in sight.
    void placesMoved();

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
    // Valid while the grid holds places.
    QSize m_placeSize;
    GridGeometry::Frames m_frames;
};
