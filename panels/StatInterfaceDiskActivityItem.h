#pragma once

#include "panels/StatInterfaceItem.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class DiskActivityStatCollectorItem;
class StatInterfaceHeaderView;
class StatsSectionsBackground;
struct DiskGroupEntry;

// One disk of the disk-activity panel's intermediate page: its name and volumes, its rates and operations
// per second and a live graph of its rates. Deleting the tile deletes its view.
class StatInterfaceDiskActivityItem : public StatInterfaceItem {
public:
    explicit StatInterfaceDiskActivityItem(const std::shared_ptr<DiskActivityStatCollectorItem>& disk);
    ~StatInterfaceDiskActivityItem() override;

    // The disk's name (or device), a dash and the names of the volumes on it.
    void updateName(const std::vector<DiskGroupEntry>& structure, const DiskActivityStatCollectorItem& disk);
    void updateWithCollector(const DiskActivityStatCollectorItem* disk);
    void cleanup() override;

    StatsSectionsBackground* view() const { return m_view; }
    StatInterfaceHeaderView* header() const { return m_header; }

    bool exists = false;
    QString key;

private:
    QPointer<StatsSectionsBackground> m_view;
    QPointer<StatInterfaceHeaderView> m_header;
};
