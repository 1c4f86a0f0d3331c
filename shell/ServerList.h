#pragma once

#include "kit/NSViewFlipped.h"
#include "panels/ServerListCell.h"

#include <QList>
#include <QPointer>

// The sidebar's list: the servers' rows stacked from the top in the order they were added, each as wide
// as the list. The server manager hands it the rows whenever the servers change.
class ServerList : public NSViewFlipped {
    Q_OBJECT
public:
    explicit ServerList(QWidget* parent = nullptr);

    // Placed by the next redisplay. Rows no longer among them leave the list but stay their servers'; rows
    // that stay are not taken out and put back, which would lay out and repaint the whole list.
    void setServers(const QList<ServerListCell*>& rows);
    void removeServer(ServerListCell* row);

    // Stacks the rows, numbering them, and answers the height they take.
    int redisplay();

    QList<ServerListCell*> items() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QList<QPointer<ServerListCell>> m_items;
};
