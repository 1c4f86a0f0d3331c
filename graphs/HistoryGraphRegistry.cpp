/*
 * Makes graph widgets from a class name. One table maps each name to a function that constructs
 * the class; makeGraph looks the name up, calls that function and configures the result, and
 * classNames returns the table's keys. A graph class can be made by name once it has an entry
 * there.
 */
#include "graphs/HistoryGraphRegistry.h"

#include "graphs/CPUGraph.h"
#include "graphs/DiskActivityGraph.h"
#include "graphs/DiskGraph.h"
#include "graphs/LoadAverageGraph.h"
#include "graphs/MemoryGraph.h"
#include "graphs/NetworkGraph.h"
#include "graphs/SensorGraph.h"

#include <functional>
#include <map>

namespace HistoryGraphRegistry {

namespace {

using Factory = std::function<HistoryGraph*(QWidget* parent)>;

template <typename Graph> Factory factory() {
    return [](QWidget* parent) { return new Graph(parent); };
}

// Built on the first call and constant afterwards; the map keeps its keys sorted, so classNames
// returns them in that order.
const std::map<QString, Factory>& classes() {
    static const std::map<QString, Factory> table{
        {QStringLiteral("CPUGraph"), factory<CPUGraph>()},
        {QStringLiteral("DiskActivityGraph"), factory<DiskActivityGraph>()},
        {QStringLiteral("DiskGraph"), factory<DiskGraph>()},
        {QStringLiteral("LoadAverageGraph"), factory<LoadAverageGraph>()},
        {QStringLiteral("MemoryGraph"), factory<MemoryGraph>()},
        {QStringLiteral("NetworkGraph"), factory<NetworkGraph>()},
        {QStringLiteral("SensorGraph"), factory<SensorGraph>()},
    };
    return table;
}

} // namespace

HistoryGraph* makeGraph(const QString& className, QWidget* parent) {
    const auto it = classes().find(className);
    if (it == classes().end())
        return nullptr;
    HistoryGraph* graph = it->second(parent);
    // A virtual call, so it waits for the finished object: from a base constructor it would not
    // reach an override.
    graph->configure();
    return graph;
}

QStringList classNames() {
    QStringList names;
    for (const auto& entry : classes())
        names << entry.first;
    return names;
}

} // namespace HistoryGraphRegistry
