#pragma once

#include "collectors/StatCollector.h"

#include <vector>

// One slice of a RAID set, as the set's last live report listed it.
struct RaidStatCollectorMember {
    QString key;
    QString bsd;
    QString status;
    // Not used by the reports, which rebuild the members each time.
    bool exists = false;
};

// One RAID set.
class RaidStatCollectorItem : public StatCollectorItem {
public:
    RaidStatCollectorItem();

    QString bsd;
    // Not sent in the reports; null unless set in code.
    QString name;
    // The set's state word as sent ("Offline", "Degraded", "Rebuilding"...).
    QString status;
    // Rebuilt from the "a" elements of every live report, in their order.
    std::vector<RaidStatCollectorMember> members;

    void xmlResetAttributes() override;
    // Adds a member for an element with "key" and "status"; takes no samples itself.
    StatCollectorItem* attributeFromAttributes(const XmlAttributes& attributes) override;

    // When the BSD name of a member begins with the text (an empty one begins no name): the set's BSD name,
    // respectively its status. Null otherwise.
    QString partitionForSlice(const QString& slice) const;
    QString statusForSlice(const QString& slice) const;
    QString description() const;

private:
    bool hasMemberBeginningWith(const QString& slice) const;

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

    // The first set, temporary ones included, with that BSD name; null when none.
    std::shared_ptr<RaidStatCollectorItem> itemWithBSD(const QString& bsd) const;
    // The BSD names of the members of every set with that BSD name, in order, members without one left out;
    // empty when there are none.
    QStringList disksForBSDKey(const QString& bsd) const;
    // The first set's answer that is not null, in order.
    QString partitionForSlice(const QString& slice) const;
    // Every set with its members, for diagnostics.
    QString description1() const;

protected:
    std::shared_ptr<StatCollectorItem> createItem() const override;
};
