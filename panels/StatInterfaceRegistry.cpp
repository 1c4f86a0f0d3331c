#include "panels/StatInterfaceRegistry.h"

#include "panels/StatInterfaceCPU.h"

namespace StatInterfaceRegistry {

namespace {

template <class Panel> Entry entry(const QString& key, const QString& collectorType) {
    return {key, collectorType, [](Server* server) { return std::make_unique<Panel>(server); }};
}

} // namespace

const QList<Entry>& standard() {
    static const QList<Entry> entries{
        entry<StatInterfaceCPU>("cpu", "cpu"),
    };
    return entries;
}

} // namespace StatInterfaceRegistry
