/*
 * Keeps the rows as QPointers, so a row deleted elsewhere turns null and items() leaves it out.
 * setServers only records new rows; redisplay then parents, numbers and places them.
 */
#include "shell/ServerList.h"

#include <QResizeEvent>
#include <QSet>

ServerList::ServerList(QWidget* parent) : NSViewFlipped(parent) {}

void ServerList::setServers(const QList<ServerListCell*>& rows) {
    const QSet<ServerListCell*> kept(rows.begin(), rows.end());
    for (const QPointer<ServerListCell>& row : std::as_const(m_items))
        if (row && row->parentWidget() == this && !kept.contains(row))
            row->setParent(nullptr);
    m_items.clear();
    for (ServerListCell* row : rows)
        if (row)
            m_items << QPointer(row);
}

void ServerList::removeServer(ServerListCell* row) {
    if (!row)
        return;
    // A row that has meanwhile moved to another parent is left there.
    if (row->parentWidget() == this)
        row->setParent(nullptr);
    m_items.removeAll(QPointer(row));
}

int ServerList::redisplay() {
    int y = 0;
    int index = 0;
    for (ServerListCell* row : items()) {
        row->index = index++;
        // Rows 40 and 60 high are placed at 0 and 40, and 100 is returned.
        row->setGeometry(0, y, width(), row->height());
        y += row->height();
        if (row->parentWidget() != this) {
            row->setParent(this);
            // setParent hides a widget, so a newly added row has to be shown again.
            row->show();
        }
    }
    return y;
}

QList<ServerListCell*> ServerList::items() const {
    QList<ServerListCell*> rows;
    for (const QPointer<ServerListCell>& row : m_items)
        if (row)
            rows << row;
    return rows;
}

// The rows are as wide as the list.
void ServerList::resizeEvent(QResizeEvent* event) {
    NSViewFlipped::resizeEvent(event);
    if (event->size().width() != event->oldSize().width())
        for (ServerListCell* row : items())
            row->resize(width(), row->height());
}
