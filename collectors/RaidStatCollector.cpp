#include "collectors/RaidStatCollector.h"

RaidStatCollectorItem::RaidStatCollectorItem() : StatCollectorItem(0) {}

void RaidStatCollectorItem::xmlResetAttributes() {
    if (m_liveReport)
        members.clear();
}

StatCollectorItem* RaidStatCollectorItem::attributeFromAttributes(const XmlAttributes& attributes) {
    if (m_liveReport && attributes.contains("key") && attributes.contains("status"))
        members.push_back({attributes.string("key"), attributes.string("bsd"), attributes.string("status")});
    return nullptr;
}

RaidStatCollector::RaidStatCollector() : StatCollector(kStatType, kSampleCount, kStorageType) {
    mutableConfig().itemAttributeKeys = {"key"};
    mutableConfig().xmlNoSamples = true;
}

std::shared_ptr<StatCollectorItem> RaidStatCollector::createItem() const {
    return std::make_shared<RaidStatCollectorItem>();
}

std::shared_ptr<StatCollectorItem> RaidStatCollector::xmlItemWithKey(const QString& key) {
    return findOrCreateItem(key);
}

void RaidStatCollector::xmlUpdateItem(StatCollectorItem& item, const XmlAttributes& attributes, qint64 mode) {
    auto& set = static_cast<RaidStatCollectorItem&>(item);
    set.m_liveReport = mode == 0;
    if (mode != 0)
        return;
    set.bsd = attributes.string("bsd");
    set.status = attributes.string("status");
}
