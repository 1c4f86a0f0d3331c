// A server connected over TLS on loopback to the simulated agent: its network and sensors panels show the
// agent's figures, their pages open with the interface's or the sensor's key as selection, the history of
// the first range arrives, and the panels and pages are drawn into PNG files of the build tree.
#include "SimulatedServerFixture.h"
#include "TestSupport.h"
#include "collectors/NetworkStatCollector.h"
#include "collectors/SensorsStatCollector.h"
#include "connection/RemoteConnectionOVS.h"
#include "graphs/HistoryGraph.h"
#include "kit/ValueFormat.h"
#include "panels/StatInterfaceNetwork.h"
#include "panels/StatInterfaceNetworkItem.h"
#include "panels/StatInterfaceScrollView.h"
#include "panels/StatInterfaceSensors.h"
#include "panels/StatInterfaceSensorsItem.h"
#include "panels/StatInterfaceTextItem.h"
#include "simulator/SimulatedAgent.h"

#include <QImage>

namespace {

class SimulatedNetworkSensors : public SimulatedServerFixture {
protected:
    template <class Panel> Panel* panel(const char* key) {
        return qobject_cast<Panel*>(server->interfaceWithKey(key));
    }
    // The page's whole document on the page colour, saved under the build tree.
    static void savePage(VKViewController* page, const QString& name) {
        page->view()->resize(320, 560);
        page->view()->show();
        TestSupport::spin(100);
        QWidget* document = qobject_cast<StatInterfaceScrollView*>(page->view())->widget();
        QImage whole(document->size(), QImage::Format_RGB32);
        whole.fill(page->view()->palette().color(QPalette::Window));
        document->render(&whole);
        EXPECT_TRUE(whole.save(TestSupport::picturePath("panels/" + name)));
    }
    void tap(const VNKTargetItem& action) {
        server->unblockHistoryTaps();
        action.performAction();
    }
};

TEST_F(SimulatedNetworkSensors, NetworkAndSensorsShowTheAgentsFiguresAndHistories) {
    connectToAgent({660, 560});
    auto* network = panel<StatInterfaceNetwork>("network");
    auto* sensors = panel<StatInterfaceSensors>("sensors");
    ASSERT_NE(network, nullptr);
    ASSERT_NE(sensors, nullptr);
    auto* interfaces = dynamic_cast<NetworkStatCollector*>(server->collectorForKey("network"));
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return StatInterfaceNetwork::totals(*interfaces).first > 0 && !sensors->items().empty(); }));
    const double first = interfaces->idForInterval(0);
    // The panels show a reply once its step is over.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return interfaces->idForInterval(0) > first && !server->connection()->handlingReply(); }));
    EXPECT_EQ(network->object<StatInterfaceTextItem>("download")->value()->text(),
              formatRate(StatInterfaceNetwork::totals(*interfaces).first));
    // The agent's aggregate and its two interfaces each have a tile.
    EXPECT_EQ(network->items().size(), 3u);
    TestSupport::spin(300);
    EXPECT_TRUE(server->viewController()->view()->grab().save(
        TestSupport::picturePath("panels/panels-simulated-network-sensors.png")));

    // Network: the page of all interfaces, then the history of the Ethernet interface.
    tap(network->view()->tapaction());
    ASSERT_EQ(interface.pushed.size(), 1);
    savePage(interface.pushed.last(), "panels-simulated-network-interfaces.png");
    tap(network->itemWithKey("en0")->view()->tapaction());
    ASSERT_EQ(interface.pushed.size(), 2);
    EXPECT_EQ(interfaces->selectionKey(), "en0");
    HistoryGraph* history = network->historyGraph();
    const std::shared_ptr<StatCollectorItem> ethernet = interfaces->findItem("en0");
    // A graph has the history once the step of the reply that brought it is over.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return ethernet->sampleIndex(1).valuesLoaded &&
               history->latestSampleID() == interfaces->idForInterval(1) &&
               !server->connection()->handlingReply();
    }));
    savePage(interface.pushed.last(), "panels-simulated-network-history.png");
    EXPECT_FALSE(history->model().point(0).empty);
    interface.pushed.last()->backAction().performAction();
    EXPECT_TRUE(interfaces->selectionKey().isEmpty());

    // Sensors: the page of all sensors, then the history of one.
    auto* readings = dynamic_cast<SensorsStatCollector*>(server->collectorForKey("sensors"));
    tap(sensors->items().front()->view()->tapaction());
    ASSERT_EQ(interface.pushed.size(), 3);
    EXPECT_EQ(sensors->detailsItems().size(), readings->items().size());
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return std::all_of(readings->items().begin(), readings->items().end(),
                           [](const auto& item) { return item->sampleAtIndex(0, 0).sampleID > 0; });
    })) << "every sensor is fetched while the page is open";
    savePage(interface.pushed.last(), "panels-simulated-sensors.png");
    tap(sensors->detailsItemWithKey("TC0P")->view()->tapaction());
    ASSERT_EQ(interface.pushed.size(), 4);
    HistoryGraph* sensorHistory = sensors->historyGraph();
    const std::shared_ptr<StatCollectorItem> proximity = readings->findItem("TC0P");
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return proximity->sampleIndex(1).valuesLoaded &&
               sensorHistory->latestSampleID() == readings->idForInterval(1) &&
               !server->connection()->handlingReply();
    }));
    savePage(interface.pushed.last(), "panels-simulated-sensor-history.png");
    EXPECT_FALSE(sensorHistory->model().point(0).empty);
    server->cleanupFinal();
}

} // namespace
