#include "collectors/CoreStorageStatCollector.h"

CoreStorageStatCollectorItem::CoreStorageStatCollectorItem() : StatCollectorItem(0) {}

std::shared_ptr<CoreStorageStatCollectorMember>
CoreStorageStatCollectorItem::memberWithKey(const QString& key) {
    if (auto found = m_membersByKey.value(key))
        return found;
    auto member = std::make_shared<CoreStorageStatCollectorMember>();
    member->key = key;
    m_members.push_back(member);
    m_membersByKey.insert(key, member);
    return member;
}

void CoreStorageStatCollectorItem::xmlResetAttributes() {
    if (!m_liveReport)
        return;
    for (const auto& member : m_members)
        member->exists = false;
}

StatCollectorItem* CoreStorageStatCollectorItem::attributeFromAttributes(const XmlAttributes& attributes) {
    if (!m_liveReport || !attributes.contains("key"))
        return nullptr;
    const QString key = attributes.string("key");
    auto member = memberWithKey(key);
    member->bsd = attributes.string("bsd");
    member->status = attributes.string("status");
    member->key = key;
    member->exists = true;
    return nullptr;
}

void CoreStorageStatCollectorItem::xmlRemoveInvalidAttributes() {
    if (!m_liveReport)
        return;
    std::erase_if(m_members, [this](const auto& member) {
        if (member->exists)
            return false;
        m_membersByKey.remove(member->key);
        return true;
    });
}

CoreStorageStatCollector::CoreStorageStatCollector() : StatCollector(kStatType, kSampleCount, kStorageType) {
    mutableConfig().itemAttributeKeys = {"key"};
    mutableConfig().xmlNoSamples = true;
}

std::shared_ptr<StatCollectorItem> CoreStorageStatCollector::createItem() const {
    return std::make_shared<CoreStorageStatCollectorItem>();
}

std::shared_ptr<StatCollectorItem> CoreStorageStatCollector::xmlItemWithKey(const QString& key) {
    return findOrCreateItem(key);
}

void CoreStorageStatCollector::xmlUpdateItem(StatCollectorItem& item, const XmlAttributes& attributes,
                                             qint64 mode) {
    auto& group = static_cast<CoreStorageStatCollectorItem&>(item);
    group.m_liveReport = mode == 0;
    if (mode == 0)
        group.bsd = attributes.string("bsd");
}
