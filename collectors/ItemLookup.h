#pragma once

#include "collectors/StatCollector.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace ItemLookup {

enum class Temporary { Skip, Include };

// The first item of the collector, in order, whose BSD name is exactly the given one. An item without a
// BSD name matches nothing, and neither does a null name.
template <typename Item>
std::shared_ptr<Item> itemWithBSD(const StatCollector& collector, const QString& bsd, Temporary temporary) {
    if (bsd.isNull())
        return nullptr;
    for (const auto& entry : collector.items()) {
        if (temporary == Temporary::Skip && entry->temporary)
            continue;
        auto item = std::static_pointer_cast<Item>(entry);
        if (!item->bsd.isNull() && item->bsd == bsd)
            return item;
    }
    return nullptr;
}

// What the disk sets of the collector with exactly that BSD name give, in item order: `addDisks(set, disks)`
// appends a set's member disks. Empty for a null name.
template <typename Item, typename AddDisks>
QStringList disksForBSDKey(const StatCollector& collector, const QString& bsd, AddDisks addDisks) {
    QStringList disks;
    if (bsd.isNull())
        return disks;
    for (const auto& entry : collector.items()) {
        const auto& set = static_cast<const Item&>(*entry);
        if (!set.bsd.isNull() && set.bsd == bsd)
            addDisks(set, disks);
    }
    return disks;
}

} // namespace ItemLookup
