// Pictures of the network, disk activity and sensor graphs over the simulated agent's history, saved under
// the build folder's "graphs-pictures" for looking at.
#include "GraphProbe.h"
#include "PinnedLocale.h"
#include "SimulatorHistory.h"
#include "TestSupport.h"
#include "collectors/DiskActivityStatCollector.h"
#include "collectors/NetworkStatCollector.h"
#include "collectors/SensorsStatCollector.h"
#include "graphs/HistoryGraphContainer.h"
#include "graphs/HistoryGraphRegistry.h"
#include "graphs/NetworkGraph.h"
#include "graphs/SensorGraph.h"
#include "graphs/StatInterfaceGraphItem.h"
#include "platform/UserDefaults.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

void save(QWidget& widget, const QString& name) {
    const QString folder = QDir::current().absoluteFilePath("graphs-pictures");
    QDir().mkpath(folder);
    EXPECT_TRUE(widget.grab().save(folder + "/" + name + ".png")) << name.toStdString();
}

template <typename Collector> std::shared_ptr<Collector> history(SimulatorHistory& simulator) {
    // The first reply names the items; a history page then asks for every mode of the selected ones.
    auto collector = std::make_shared<Collector>();
    EXPECT_TRUE(simulator.fetchAll(*collector));
    for (const auto& item : collector->items())
        item->selected = true;
    EXPECT_TRUE(simulator.fetchAll(*collector));
    return collector;
}

TEST(GraphPictures, NetworkAndDiskActivity) {
    PinnedLocale locale("en_US");
    SimulatorHistory simulator;
    const auto network = history<NetworkStatCollector>(simulator);
    const auto disks = history<DiskActivityStatCollector>(simulator);
    const std::shared_ptr<StatCollectorItem> ethernet = network->findItem("en0");
    ASSERT_NE(ethernet, nullptr);

    for (const char* graphClass : {"NetworkGraph", "DiskActivityGraph"}) {
        std::vector<std::shared_ptr<GraphSampleSource>> sources;
        if (graphClass == QLatin1String("NetworkGraph"))
            sources.push_back(graphSource(ethernet));
        else
            for (const auto& item : disks->items())
                sources.push_back(graphSource(item));
        ASSERT_FALSE(sources.empty());

        std::unique_ptr<HistoryGraphContainer> container(HistoryGraphContainer::make(graphClass, 7, sources));
        container->resize(780, 420);
        HistoryGraph* graph = container->graph()->graph();
        save(*container, QStringLiteral("%1-container-1-hour").arg(graphClass));
        GraphProbe::moveTo(*graph, {500, 100});
        save(*container, QStringLiteral("%1-history-hover").arg(graphClass));
        container->selectGraph(2);
        save(*container, QStringLiteral("%1-container-7-days").arg(graphClass));

        std::unique_ptr<HistoryGraph> live(HistoryGraphRegistry::makeGraph(graphClass));
        live->setCollectors(sources);
        live->setStorageMode(0);
        live->resize(290, 89);
        live->setLatestSampleID(sources.front()->idForInterval(0));
        save(*live, QStringLiteral("%1-live").arg(graphClass));
    }
}

TEST(GraphPictures, Sensors) {
    PinnedLocale locale("en_US");
    SimulatorHistory simulator;
    const auto sensors = history<SensorsStatCollector>(simulator);
    UserDefaults defaults(TestSupport::freshFolder("sensor-pictures") + "/defaults.json");
    for (const auto& [key, unit] : {std::pair{"TC0P", 1}, std::pair{"TC0P", 0}, std::pair{"F0Ac", 1}}) {
        defaults.setObject(unit, "Temperature Type");
        const std::shared_ptr<StatCollectorItem> sensor = sensors->findItem(key);
        ASSERT_NE(sensor, nullptr) << key;
        std::unique_ptr<HistoryGraphContainer> container(
            HistoryGraphContainer::make("SensorGraph", 7, {graphSource(sensor)}));
        auto* graph = static_cast<SensorGraph*>(container->graph()->graph());
        graph->setUserDefaults(&defaults);
        container->resize(780, 420);
        container->grab();
        GraphProbe::moveTo(*graph, {450, 150});
        save(*container, QStringLiteral("SensorGraph-%1-unit-%2").arg(key).arg(unit));
    }
}

} // namespace
