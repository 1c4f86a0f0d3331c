#pragma once

#include "collectors/StatCollector.h"

#include <QMap>
#include <QStringList>

// One physical disk, keyed by its BSD name. Filled only when the agent's session changes.
class DiskInfoStatCollectorItem : public StatCollectorItem {
public:
    DiskInfoStatCollectorItem();

    // Every attribute of the disk's element as received ("name", "manufacturer", "model", "serial",
    // "type", "bsd"...), except "partitions".
    QMap<QString, QString> info;
    // The BSD names of the disk's partitions, in order.
    QStringList partitions;
    // The name, else manufacturer and model, else either of them, else the key.
    QString name;

    void createName();
};

// The structure of the server's storage: which partitions lie on which physical disk.
class DiskInfoStatCollector : public StatCollector {
public:
    static constexpr const char* kStatType = "diskinfo";
    static constexpr int kStorageType = 2;

    DiskInfoStatCollector();

    // Never null: a disk first reported outside a session change is made without its description.
    std::shared_ptr<StatCollectorItem> xmlItemWithKey(const QString& key) override;
    void xmlUpdateItemForSessionChange(StatCollectorItem* item, const XmlAttributes& attributes) override;

    // The first disk whose key is the name or that has a partition of that name; null when none.
    std::shared_ptr<DiskInfoStatCollectorItem> physicalDiskForBSD(const QString& bsd) const;
    // The key of that disk; null when none.
    QString physicalBSDForPartition(const QString& bsd) const;
    // Every disk, once, whose key or one of whose partitions is the name, in order.
    std::vector<std::shared_ptr<DiskInfoStatCollectorItem>> stuctureForBSD(const QString& bsd) const;

protected:
    std::shared_ptr<StatCollectorItem> createItem() const override;
};
