#pragma once

#include "panels/StatInterfaceItem.h"

#include <QPointer>
#include <QString>

#include <memory>

class HistoryGraph;
class NetworkStatCollectorItem;
class StatCollectorItem;
class StatInterfaceNetwork;
class StatsSectionsBackground;

// One interface's tile of the network page: a live graph of its traffic over its name, its address and
// its upload and download rates.
class StatInterfaceNetworkItem : public StatInterfaceItem {
public:
    StatInterfaceNetworkItem(StatInterfaceNetwork* parent, const QString& key);
    ~StatInterfaceNetworkItem() override;

    // The panel that made the tile; cleared by cleanup.
    StatInterfaceNetwork* parent;
    // The key of the interface shown.
    const QString key;
    // Marks the tiles whose interface is still there while the panel rebuilds them.
    bool exists = false;

    // The height of the tile's view.
    static int height();

    // Null until loadInterface.
    StatsSectionsBackground* view() const { return m_view; }
    HistoryGraph* graph() const;
    // Builds the tile, its graph drawing the interface.
    void loadInterface(const std::shared_ptr<StatCollectorItem>& interface);
    // The graph draws the interface (none: nothing).
    void setInterface(const std::shared_ptr<StatCollectorItem>& interface);
    // The interface's newest figures; the graph draws up to the collector's newest live sample.
    void updateWithItem(const NetworkStatCollectorItem* item, double newestLiveSample);
    // Drops the views, the tile's own included; the tile stays the panel's.
    void unloadInterface();
    // The same, and the tile leaves the panel.
    void cleanup() override;

    // "N/A" for an interface without addresses.
    static QString addressText(const NetworkStatCollectorItem& item);

private:
    QPointer<StatsSectionsBackground> m_view;
};
