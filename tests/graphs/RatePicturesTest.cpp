// The network, disk activity and sensor graphs over the simulated agent's history: each side of a rate
// graph in its colour, the hover panel's rows, and a sensor's value in the chosen unit; each saved under the
// build tree's "pictures/graphs" for looking at.
#include "GraphProbe.h"
#include "PinnedLocale.h"
#include "SimulatorHistory.h"
#include "TestSupport.h"
#include "collectors/DiskActivityStatCollector.h"
#include "collectors/NetworkStatCollector.h"
#include "collectors/SensorsStatCollector.h"
#include "graphs/GraphLegendRow.h"
#include "graphs/HistoryGraphContainer.h"
#include "graphs/HistoryGraphRegistry.h"
#include "graphs/HistoryGraphToolTip.h"
#include "graphs/NetworkGraph.h"
#include "graphs/SensorGraph.h"
#include "graphs/StatInterfaceGraphItem.h"
#include "kit/NSLabel.h"
#include "kit/VNKButton.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

namespace {

// Renders graphs over simulated history, saves each picture and checks the colours and texts in
// it. A collector is filled by a first fetch that names its items and a second one after they are
// selected; the items then become the sources of a container or of a bare live graph. Saving grabs
// the widget, which works without showing it, and a picture that cannot be written fails the test.
// Colour checks sample pixel rows of a fresh grab, and the hover panel is read after a simulated
// mouse move.
void save(QWidget& widget, const QString& name) {
    EXPECT_TRUE(widget.grab().save(TestSupport::picturePath("graphs/" + name + ".png")))
        << name.toStdString();
}

// Each side of a two-sided rate graph shows its own series next to the centre line.
void expectSides(HistoryGraph& graph, bool (*upper)(const QColor&), bool (*lower)(const QColor&)) {
    SCOPED_TRACE(graph.storageMode());
    const QImage image = graph.grab().toImage();
    const QRect plot = GraphProbe::plotRect(graph);
    // Rows just clear of the centre line, whose width differs between the live and history modes.
    const auto nearLine = [&](int side, bool (*kind)(const QColor&)) {
        double most = 0;
        for (int distance = 1; distance <= 6; ++distance)
            most = std::max(
                most, GraphProbe::shareOfColumns(image, plot, plot.center().y() + side * distance, kind));
        return most;
    };
    EXPECT_GT(nearLine(-1, upper), 0.8);
    EXPECT_GT(nearLine(1, lower), 0.8);
}

// Sorted because the order of the child rows need not be the order on screen. Expected lists must
// be alphabetical too, as in Download, Upload.
QStringList toolTipLabels(const HistoryGraph& graph) {
    QStringList labels;
    for (const GraphLegendRow* row : graph.toolTip()->findChildren<GraphLegendRow*>())
        labels << row->label()->text();
    labels.sort();
    return labels;
}

// Works on a copy, since remove() changes the string. A text with no number in it, such as a lone
// dash, gives 0.
double shownNumber(const NSLabel* label) {
    QString text = label->text();
    return text.remove(QChar(u'º')).toDouble();
}

// Uses EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
// returns a value. A failed fetch is reported and the collector still comes back.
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

    // Uploads and writes are red, downloads and reads blue; uploads and reads stand above the line.
    const struct {
        const char* graphClass;
        bool (*upper)(const QColor&);
        bool (*lower)(const QColor&);
        QStringList rows;
    } graphs[] = {{"NetworkGraph", GraphProbe::reddish, GraphProbe::bluish, {"Download", "Upload"}},
                  {"DiskActivityGraph", GraphProbe::bluish, GraphProbe::reddish, {"Read", "Write"}}};
    for (const auto& [graphClass, upper, lower, rows] : graphs) {
        SCOPED_TRACE(graphClass);
        std::vector<std::shared_ptr<GraphSampleSource>> sources;
        // QLatin1String makes this a comparison of characters; two plain char pointers would be
        // compared by address. The network graph gets one interface as its source, the disk graph
        // gets every disk.
        if (graphClass == QLatin1String("NetworkGraph"))
            sources.push_back(graphSource(ethernet));
        else
            for (const auto& item : disks->items())
                sources.push_back(graphSource(item));
        ASSERT_FALSE(sources.empty());

        std::unique_ptr<HistoryGraphContainer> container(HistoryGraphContainer::make(graphClass, 7, sources));
        container->resize(780, 420);
        // The graph stays with its container. The same pointer is used again after selectGraph(),
        // which changes the graph's mode and does not replace it.
        HistoryGraph* graph = container->graph()->graph();
        save(*container, QStringLiteral("%1-container-1-hour").arg(graphClass));
        expectSides(*graph, upper, lower);
        GraphProbe::moveTo(*graph, {500, 100});
        save(*container, QStringLiteral("%1-history-hover").arg(graphClass));
        EXPECT_TRUE(graph->toolTip()->isVisibleTo(graph));
        EXPECT_EQ(toolTipLabels(*graph), rows);
        container->selectGraph(2);
        save(*container, QStringLiteral("%1-container-7-days").arg(graphClass));
        // Button index 2 stands for storage mode 3, so the two numberings are one apart here.
        EXPECT_EQ(graph->storageMode(), 3);
        EXPECT_TRUE(container->buttons()[2]->isSelected());
        expectSides(*graph, upper, lower);

        // The live graph is made without a container, so the test itself attaches the sources,
        // sets the mode and passes the newest identifier. The interval asked for, 0, must match
        // the mode.
        std::unique_ptr<HistoryGraph> live(HistoryGraphRegistry::makeGraph(graphClass));
        live->setCollectors(sources);
        live->setStorageMode(0);
        live->resize(290, 89);
        live->setLatestSampleID(sources.front()->idForInterval(0));
        save(*live, QStringLiteral("%1-live").arg(graphClass));
        expectSides(*live, upper, lower);
    }
}

TEST(GraphPictures, Sensors) {
    PinnedLocale locale("en_US");
    SimulatorHistory simulator;
    const auto sensors = history<SensorsStatCollector>(simulator);
    UserDefaults defaults(TestSupport::freshFolder("sensor-pictures") + "/defaults.json");
    std::map<int, double> temperature;
    // The thermometer comes in both units so that the two shown texts can be compared after the
    // loop. The fan shows that a reading which is no temperature gets no degree sign.
    for (const auto& [key, unit] : {std::pair{"TC0P", 1}, std::pair{"TC0P", 0}, std::pair{"F0Ac", 1}}) {
        SCOPED_TRACE(key);
        defaults.setObject(unit, "Temperature Type");
        const std::shared_ptr<StatCollectorItem> sensor = sensors->findItem(key);
        ASSERT_NE(sensor, nullptr) << key;
        std::unique_ptr<HistoryGraphContainer> container(
            HistoryGraphContainer::make("SensorGraph", 7, {graphSource(sensor)}));
        auto* graph = static_cast<SensorGraph*>(container->graph()->graph());
        graph->setUserDefaults(&defaults);
        container->resize(780, 420);
        // Grabbing lays out and draws the hidden container at its new size before the mouse move
        // picks a point.
        container->grab();
        GraphProbe::moveTo(*graph, {450, 150});
        save(*container, QStringLiteral("SensorGraph-%1-unit-%2").arg(key).arg(unit));
        const QImage image = graph->grab().toImage();
        const QRect plot = GraphProbe::plotRect(*graph);
        EXPECT_GT(GraphProbe::shareOfColumns(image, plot, plot.bottom() - 1, GraphProbe::bluish), 0.9);
        ASSERT_TRUE(graph->toolTip()->isVisibleTo(graph));
        const bool thermometer = key == QLatin1String("TC0P");
        EXPECT_EQ(graph->toolTipValue()->text().endsWith(u'º'), thermometer)
            << graph->toolTipValue()->text().toStdString();
        if (thermometer)
            temperature[unit] = shownNumber(graph->toolTipValue());
    }
    // The same point in Fahrenheit and in Celsius.
    EXPECT_NEAR(temperature[0], temperature[1] * 1.8 + 32, 0.2);
}

} // namespace
