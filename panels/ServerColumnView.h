#pragma once

#include "kit/NSViewColored.h"

#include <QList>
#include <QPointer>

// The view that fills a server's page: the panels' tiles in two columns (ColumnGeometry). Tiles are laid
// out again whenever the view changes size, or when asked after the columns were refilled.
class ServerColumnView : public NSViewColored {
    Q_OBJECT
public:
    struct Item {
        QPointer<QWidget> view;
        bool resizable = false;
    };

    explicit ServerColumnView(QWidget* parent = nullptr);

    bool isFlipped() const override { return true; }

    // A view stands in at most one place: adding it takes it out of wherever it was.
    void addColumn1Item(const Item& item);
    void addColumn2Item(const Item& item);
    // Takes the view out of the columns and out of this view.
    void removeItem(QWidget* view);
    // Takes the view out of the columns only.
    void removeFromStorage(QWidget* view);
    // Takes every tile out of this view and empties both columns.
    void removeAllItems();

    void layoutItems();
    // Column 1 is the left one, 2 the right one.
    void layoutColumn(int column);

    const QList<Item>& column1Items() const { return m_column1Items; }
    const QList<Item>& column2Items() const { return m_column2Items; }
    int topMargin = 0;
    int bottomMargin = 0;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QList<Item> m_column1Items;
    QList<Item> m_column2Items;
};
