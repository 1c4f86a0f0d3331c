#pragma once

#include "panels/StatInterfaceItem.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class DiskActivityStatCollectorItem;
class StatInterfaceHeaderView;
class StatsSectionsBackground;
class VolumesByDisk;

// One disk of the disk-activity panel's intermediate page: its name and volumes, its rates and operations
// per second and a live graph of its rates. The view is made by loadInterface: the page makes only those
// near sight, as an agent may report thousands of disks. Deleting the tile deletes its view.
class StatInterfaceDiskActivityItem : public StatInterfaceItem {
public:
    explicit StatInterfaceDiskActivityItem(const QString& key);
    ~StatInterfaceDiskActivityItem() override;

    static int height() { return 201; }

    // The view, filled from the disk.
    void loadInterface(const std::shared_ptr<DiskActivityStatCollectorItem>& disk);
    void unloadInterface();
    // The disk's name (or device), a dash and the names of the volumes on it.
    void updateName(const VolumesByDisk& volumes, const DiskActivityStatCollectorItem& disk);
    void updateWithCollector(const DiskActivityStatCollectorItem* disk);
    void cleanup() override;

    // Null until loadInterface.
    StatsSectionsBackground* view() const { return m_view; }
    StatInterfaceHeaderView* header() const { return m_header; }
    // The header's text, also while there is no view.
    const QString& name() const { return m_name; }

    bool exists = false;
    QString key;

private:
    QString m_name;
    QPointer<StatsSectionsBackground> m_view;
    QPointer<StatInterfaceHeaderView> m_header;
};
