/*
 * Holds the table of standard panels, each entry pairing a panel's key and collector type with a
 * function that makes the panel, so that reading the table constructs none.
 */
#include "panels/StatInterfaceRegistry.h"

#include "panels/StatInterfaceCPU.h"
#include "panels/StatInterfaceDiskActivity.h"
#include "panels/StatInterfaceDisks.h"
#include "panels/StatInterfaceLoad.h"
#include "panels/StatInterfaceMemory.h"
#include "panels/StatInterfaceNetwork.h"
#include "panels/StatInterfaceSensors.h"
#include "panels/StatInterfaceUptime.h"

namespace StatInterfaceRegistry {

namespace {

// Panel needs a constructor that takes the server; the caller owns what the function returns.
template <class Panel> Entry entry(const QString& key, const QString& collectorType) {
    return {key, collectorType, [](Server* server) { return std::make_unique<Panel>(server); }};
}

} // namespace

const QList<Entry>& standard() {
    // Built on the first call and kept, so the returned reference stays valid. Key and collector
    // type can differ: "activity" goes with "diskactivity".
    static const QList<Entry> entries{
        entry<StatInterfaceCPU>("cpu", "cpu"),
        entry<StatInterfaceMemory>("memory", "memory"),
        entry<StatInterfaceDisks>("disks", "disks"),
        entry<StatInterfaceDiskActivity>("activity", "diskactivity"),
        entry<StatInterfaceNetwork>("network", "network"),
        entry<StatInterfaceLoad>("load", "load"),
        entry<StatInterfaceSensors>("sensors", "sensors"),
        entry<StatInterfaceUptime>("uptime", "uptime"),
    };
    return entries;
}

} // namespace StatInterfaceRegistry
