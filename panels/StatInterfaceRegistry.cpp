#include "panels/StatInterfaceRegistry.h"

#include "panels/StatInterfaceCPU.h"
#include "panels/StatInterfaceDisks.h"

namespace StatInterfaceRegistry {

namespace {

template <class Panel> Entry entry(const QString& key, const QString& collectorType) {
    return {key, collectorType, [](Server* server) { return std::make_unique<Panel>(server); }};
}

} // namespace

const QList<Entry>& standard() {
    static const QList<Entry> entries{
        entry<StatInterfaceCPU>("cpu", "cpu"),
        entry<StatInterfaceDisks>("disks", "disks"),
    };
    return entries;
}

} // namespace StatInterfaceRegistry
