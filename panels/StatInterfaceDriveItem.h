#pragma once

#include "panels/StatInterfaceItem.h"
#include "panels/StatsSectionsBackground.h"

#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

class DiskStatCollectorItem;
class Server;
class StatInterfaceDisks;
struct DiskPartitionEntry;

// One volume of the disks panel and its three sets of views, each made when first needed: the row of the
// panel tile (name and used-space bar), the card of the disk list (a used-space ring), and the sections of
// the volume's details page (space, size categories, disk activity). It fills them from its volume item and
// from the disk-activity items of the disks that carry the volume. Deleting the tile deletes its views.
class StatInterfaceDriveItem : public StatInterfaceItem {
public:
    // The health mark of the row.
    enum Status { StatusNone = 0, StatusWarning = 1, StatusFailure = 2 };

    StatInterfaceDriveItem();
    ~StatInterfaceDriveItem() override;

    // The boot volume first, then by name without regard to case: negative, 0 or positive.
    int sort(const StatInterfaceDriveItem& other) const;

    // What the tile keeps of the partition it is made for.
    void takePartition(const DiskPartitionEntry& partition);
    // The row, made when the panel first shows it: a server may have thousands of volumes.
    void loadInterface();
    void loadIntermediateView();
    // Drops the card; the page of thousands of volumes keeps only those near sight.
    void unloadIntermediateView();
    static QSize cardSize() { return {200, 220}; }
    void loadDetailsView();

    // The volume's name, with its label.
    QString displayName() const;
    // The name on the row and the card.
    void updateStaticItems();
    // The health mark from the RAID sets and drives of the volume.
    void updateStatus();
    // The summed figures of the volume's disks; the activity graph draws up to the newest sample.
    void updateActivity();
    // The space figures of the volume's newest live sample.
    void update();
    // The disks whose activity the details show.
    void updateActivtyCollectors(const QStringList& keys);

    void cleanup() override;

    StatsSectionsBackground* view() const { return m_view; }
    bool isBuilt(const QString& key) const { return object<QObject>(key) != nullptr; }

    bool hasActivity = false;
    qint64 partitionType = 0;
    // The panel; not owned.
    StatInterfaceDisks* parent = nullptr;
    std::shared_ptr<DiskStatCollectorItem> diskCollector;
    QStringList activityCollectors;
    // Keys of the drives and RAID sets of the volume.
    QStringList smartCollectors;
    QStringList raidCollectors;
    int lastStatus = StatusNone;
    QString key;
    bool exists = false;
    bool hasSizes = false;

private:
    Server* server() const;
    void chooseActivityCollectors();
    StatsSectionsBackground* makeSizesSection();
    StatsSectionsBackground* makeActivitySection();
    void updateSizes(double totalSize);

    QPointer<StatsSectionsBackground> m_view;
};
