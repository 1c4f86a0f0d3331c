#include "collectors/SoftRAIDStatCollector.h"

#include "collectors/CollectorText.h"

SoftRAIDStatCollectorItem::SoftRAIDStatCollectorItem() : StatCollectorItem(0) {}

SoftRAIDStatCollector::SoftRAIDStatCollector() : StatCollector(kStatType, kSampleCount, kStorageType) {
    mutableConfig().itemAttributeKeys = {"key"};
    mutableConfig().xmlNoSamples = true;
}

std::shared_ptr<StatCollectorItem> SoftRAIDStatCollector::createItem() const {
    return std::make_shared<SoftRAIDStatCollectorItem>();
}

std::shared_ptr<StatCollectorItem> SoftRAIDStatCollector::xmlItemWithKey(const QString& key) {
    return findOrCreateItem(key);
}

void SoftRAIDStatCollector::xmlUpdateItem(StatCollectorItem& item, const XmlAttributes& attributes,
                                          qint64 mode) {
    if (mode != 0)
        return;
    auto& set = static_cast<SoftRAIDStatCollectorItem&>(item);
    set.bsd = attributes.string("bsd");
    if (attributes.contains("members"))
        CollectorText::appendMissing(set.members, attributes.string("members").split(','));
}

QStringList SoftRAIDStatCollector::disksForBSDKey(const QString& bsd) const {
    QStringList disks;
    if (bsd.isNull())
        return disks;
    for (const auto& item : items()) {
        const auto& set = static_cast<const SoftRAIDStatCollectorItem&>(*item);
        if (!set.bsd.isNull() && set.bsd == bsd)
            disks.append(set.members);
    }
    return disks;
}
