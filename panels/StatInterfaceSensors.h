#pragma once

#include "graphs/HistoryGraphContainer.h"
#include "panels/StatInterface.h"

#include <QHash>
#include <QPointer>
#include <QStringList>

#include <chrono>
#include <memory>
#include <vector>

class SensorsStatCollector;
class StatInterfaceSensorsItem;

// The sensors panel: up to six sensors, two to a row, each with its value in the unit of its kind and
// temperatures in the user's unit. A tap on a sensor opens either a page of every sensor as a tile with a
// bar, or that sensor's history. While no page is open only the sensors on the tile are fetched.
class StatInterfaceSensors : public StatInterface {
    Q_OBJECT
public:
    static constexpr int kTileSensors = 6;

    explicit StatInterfaceSensors(Server* server);
    ~StatInterfaceSensors() override;

    QStringList observedCollectors() const override { return {"sensors"}; }
    QString statType() const override { return "sensors"; }

    HistoryGraph* historyGraph() const override;
    void updateWithStatCollector(StatCollector* collector) override;
    void collectorChildrenChanged(StatCollector* collector) override;
    void cleanup() override;

    // The temperature unit changed: every text follows at once.
    void settingsChanged();
    void loadIntermediatePage();
    void loadHistoryPage();
    void selectDetails();
    void closedDetails();
    void selectHistory(const QString& key);
    void closedHistory();
    void rebuildInterface(SensorsStatCollector& collector);
    void rebuildIntermediateInterface(const SensorsStatCollector& collector);
    // The sensors page makes the views of the tiles in sight, and of those a screen above and below, and
    // drops the others' views: an agent may report thousands of sensors.
    void showTilesInSight();
    // Only the tile's sensors are fetched, or every sensor while the sensors page is open.
    void updateVisibleSensors(const SensorsStatCollector& collector);
    StatInterfaceSensorsItem* itemWithKey(const QString& key) const;
    StatInterfaceSensorsItem* detailsItemWithKey(const QString& key) const;

    // The keys of the sensors a platform-7 server shows by default.
    static const QStringList& defaultSensors();
    // A key as the agent may also send it: each character's code in decimal, the last character's first.
    static QString codeForm(const QString& key);

    const std::vector<std::unique_ptr<StatInterfaceSensorsItem>>& items() const { return m_items; }
    const std::vector<std::unique_ptr<StatInterfaceSensorsItem>>& detailsItems() const {
        return m_detailsItems;
    }
    bool detailsSelected() const { return m_detailsSelected; }
    HistoryGraphContainer* histroyGraphItem() const { return m_histroyGraphItem; }
    // The user's temperature unit.
    qint64 temperatureType() const;
    // How long after the history page closes its graph lets go of its drawing.
    void setCacheClearDelay(std::chrono::milliseconds delay) { m_cacheClearDelay = delay; }

private:
    void loadInterface();
    SensorsStatCollector* sensors() const;
    bool offersHistory() const;
    void layoutTile();

    std::vector<std::unique_ptr<StatInterfaceSensorsItem>> m_items;
    std::vector<std::unique_ptr<StatInterfaceSensorsItem>> m_detailsItems;
    // The page's tiles by sensor key: a reply may bring thousands.
    QHash<QString, StatInterfaceSensorsItem*> m_detailsByKey;
    bool m_detailsSelected = false;
    QPointer<HistoryGraphContainer> m_histroyGraphItem;
    // Fills the last row of the tile when the sensors are odd in number.
    QPointer<QWidget> m_padding;
    std::chrono::milliseconds m_cacheClearDelay{1000};
};
