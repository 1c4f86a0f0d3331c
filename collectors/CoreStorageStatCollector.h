#pragma once

#include "collectors/StatCollector.h"

#include <QHash>

#include <memory>
#include <vector>

// One member disk of a logical volume group. The same object lives from the first report that names its
// key to the first live report of its group that does not.
struct CoreStorageStatCollectorMember {
    bool exists = false;
    QString bsd;
    QString key;
    QString status;

    QString description() const;
};

// One logical volume group.
class CoreStorageStatCollectorItem : public StatCollectorItem {
public:
    CoreStorageStatCollectorItem();

    QString bsd;
    // Not sent in the reports; null unless set in code.
    QString name;
    // In order of first appearance.
    const std::vector<std::shared_ptr<CoreStorageStatCollectorMember>>& members() const { return m_members; }

    void xmlResetAttributes() override;
    // Updates or adds the member of an element with "key"; takes no samples itself.
    StatCollectorItem* attributeFromAttributes(const XmlAttributes& attributes) override;
    void xmlRemoveInvalidAttributes() override;

private:
    friend class CoreStorageStatCollector;
    // The member with the key, else a new one appended.
    std::shared_ptr<CoreStorageStatCollectorMember> memberWithKey(const QString& key);

    // A history report leaves the members as they are.
    bool m_liveReport = false;
    std::vector<std::shared_ptr<CoreStorageStatCollectorMember>> m_members;
    // Keeps a long member list from an agent from costing quadratic time.
    QHash<QString, std::shared_ptr<CoreStorageStatCollectorMember>> m_membersByKey;
};

// Logical volume groups and their member disks; no samples.
class CoreStorageStatCollector : public StatCollector {
public:
    static constexpr const char* kStatType = "corestorage";
    static constexpr int kStorageType = 2;

    CoreStorageStatCollector();

    // Every group the agent names is kept, temporary ones included.
    std::shared_ptr<StatCollectorItem> xmlItemWithKey(const QString& key) override;
    void xmlUpdateItem(StatCollectorItem& item, const XmlAttributes& attributes, qint64 mode) override;

    // The first group, temporary ones included, with that BSD name; null when none.
    std::shared_ptr<CoreStorageStatCollectorItem> itemWithBSD(const QString& bsd) const;
    // The BSD names of the members of every group with that BSD name, in order, members without one left
    // out; empty when there are none.
    QStringList disksForBSDKey(const QString& bsd) const;
    // Every group with its members, for diagnostics.
    QString description() const;

protected:
    std::shared_ptr<StatCollectorItem> createItem() const override;
};
