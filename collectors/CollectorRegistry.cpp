/*
 * Builds the fixed list of collector classes and looks entries up by class name or statistic type.
 * Both lookups walk the list in registration order, so that order decides which entry answers as
 * well as the order of the first fetch. They return pointers into the list, which the registry
 * keeps owning.
 */
#include "collectors/CollectorRegistry.h"

#include "collectors/CPUStatCollector.h"
#include "collectors/CoreStorageStatCollector.h"
#include "collectors/DiskActivityStatCollector.h"
#include "collectors/DiskInfoStatCollector.h"
#include "collectors/DisksStatCollector.h"
#include "collectors/LoadStatCollector.h"
#include "collectors/MemoryStatCollector.h"
#include "collectors/NetworkStatCollector.h"
#include "collectors/ProcessStatCollector.h"
#include "collectors/RaidStatCollector.h"
#include "collectors/SMARTStatCollector.h"
#include "collectors/SensorsStatCollector.h"
#include "collectors/ServerInfoCollector.h"
#include "collectors/SoftRAIDStatCollector.h"
#include "collectors/UptimeStatCollector.h"

const CollectorRegistry& CollectorRegistry::standard() {
    // The lambda runs once, at the first call, and threads that arrive meanwhile wait for it. The
    // registry is const from then on, so pointers into it stay valid.
    static const CollectorRegistry registry = [] {
        CollectorRegistry r;
        r.add<CPUStatCollector>("CPUStatCollector");
        r.add<UptimeStatCollector>("UptimeStatCollector");
        r.add<SensorsStatCollector>("SensorsStatCollector");
        r.add<DisksStatCollector>("DisksStatCollector");
        r.add<MemoryStatCollector>("MemoryStatCollector");
        r.add<DiskActivityStatCollector>("DiskActivityStatCollector");
        r.add<NetworkStatCollector>("NetworkStatCollector");
        r.add<LoadStatCollector>("LoadStatCollector");
        r.add<SMARTStatCollector>("SMARTStatCollector");
        r.add<DiskInfoStatCollector>("DiskInfoStatCollector");
        r.add<RaidStatCollector>("RaidStatCollector");
        r.add<SoftRAIDStatCollector>("SoftRAIDStatCollector");
        r.add<ServerInfoCollector>("ServerInfoCollector");
        r.add<CoreStorageStatCollector>("CoreStorageStatCollector");
        r.add<ProcessStatCollector>("ProcessStatCollector");
        return r;
    }();
    return registry;
}

// The template overload ends here too, so this check covers each registration.
void CollectorRegistry::add(CollectorClass collectorClass) {
    // A class without a statistic type would answer a "stat" element without one.
    if (collectorClass.statType.isEmpty())
        return;
    // Growing the vector can move its entries: a pointer from an earlier lookup must not be used
    // after an add.
    m_classes.push_back(std::move(collectorClass));
}

const CollectorClass* CollectorRegistry::classNamed(const QString& className) const {
    for (const CollectorClass& c : m_classes) {
        if (c.className == className)
            return &c;
    }
    return nullptr;
}

// Null tells the caller that no registered class handles the type.
const CollectorClass* CollectorRegistry::classForStatType(QStringView statType) const {
    for (const CollectorClass& c : m_classes) {
        if (c.statType == statType)
            return &c;
    }
    return nullptr;
}
