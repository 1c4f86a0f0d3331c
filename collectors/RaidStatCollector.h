#pragma once

#include "collectors/StatCollector.h"

#include <vector>

// One slice of a RAID set, as the set's last live report listed it.
struct RaidStatCollectorMember {
    QString key;
    QString bsd;
    QString status;
};

// One RAID set.
class RaidStatCollectorItem : public StatCollectorItem {
public:
    RaidStatCollectorItem();

    QString bsd;
    // The set's state word as sent ("Offline", "Degraded", "Rebuilding"...).
    QString status;
    // Rebuilt from the "a" elements of every live report, in their order.
    std::vector<RaidStatCollectorMember> members;

    void xmlResetAttributes() override;
    // Adds a member for an element with "key" and "status"; takes no samples itself.
    StatCollectorItem* attributeFromAttributes(const XmlAttributes& attributes) override;

private:
    friend class RaidStatCollector;
    // A history report leaves the members as they are.
    bool m_liveReport = false;
};

// RAID sets and their slices; no samples.
class RaidStatCollector : public StatCollector {
public:
    static constexpr const char* kStatType = "raid";
    static constexpr int kStorageType = 2;

    RaidStatCollector();

    // Every set the agent names is kept, temporary ones included.
    std::shared_ptr<StatCollectorItem> xmlItemWithKey(const QString& key) override;
    void xmlUpdateItem(StatCollectorItem& item, const XmlAttributes& attributes, qint64 mode) override;

protected:
    std::shared_ptr<StatCollectorItem> createItem() const override;
};
