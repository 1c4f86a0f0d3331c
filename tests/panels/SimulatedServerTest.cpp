// A server connected over TLS on loopback to the simulated agent: its CPU panel shows the agent's figures,
// two quick taps open one details page with one history fetch, every range tab draws the agent's history,
// and the page and the tabs are drawn into PNG files of the build tree to be looked at.
#include "SimulatedServerFixture.h"
#include "TestSupport.h"
#include "collectors/CPUStatCollector.h"
#include "connection/RemoteConnectionOVS.h"
#include "graphs/HistoryGraph.h"
#include "graphs/HistoryGraphContainer.h"
#include "kit/ValueFormat.h"
#include "panels/StatInterfaceCPU.h"
#include "panels/StatInterfaceLegendTextItem.h"
#include "panels/StatInterfaceScrollView.h"
#include "panels/StatInterfaceTextItem.h"
#include "platform/CFormat.h"

#include <QImage>
#include <QPainter>

namespace {

class SimulatedServer : public SimulatedServerFixture {
protected:
    StatInterfaceCPU* panel() { return qobject_cast<StatInterfaceCPU*>(server->interfaceWithKey("cpu")); }
};

TEST_F(SimulatedServer, ShowsTheAgentsFiguresAndOpensOnePageForTwoQuickTaps) {
    connectToAgent();
    ASSERT_NE(panel(), nullptr);
    auto* cpu = dynamic_cast<CPUStatCollector*>(server->collectorForKey("cpu"));
    ASSERT_NE(cpu, nullptr);
    const double first = cpu->idForInterval(0);
    // The panel shows a reply once its step is over.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return cpu->idForInterval(0) > first && !server->connection()->handlingReply(); }));
    const double user = StatInterfaceCPU::shownValues(*cpu)[0];
    EXPECT_EQ(panel()->object<StatInterfaceLegendTextItem>("user")->value()->text(), cFormat("%.1f%%", user));

    const size_t queued = server->connection()->queue().size();
    panel()->view()->tapaction().performAction();
    panel()->view()->tapaction().performAction();
    EXPECT_EQ(interface.pushed.size(), 1);
    EXPECT_EQ(server->connection()->queue().size(), queued + 1);

    // The page fills in, and the history of the first range arrives.
    const auto* threads = panel()->object<StatInterfaceTextItem>("h-threads");
    const QList<StatInterfaceTextItem*>& processes = panel()->processItems();
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return threads->value()->text() != "0%" && !processes.first()->label()->text().isEmpty(); }));
    EXPECT_EQ(threads->value()->text(), formatGroupedNumber(cpu->threadCount));
    HistoryGraph* history = panel()->histroyGraphItem()->graph()->graph();
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return cpu->sampleIndex(1).valuesLoaded && history->latestSampleID() == cpu->idForInterval(1);
    }));
    TestSupport::spin(200);
    const QImage page = server->viewController()->view()->grab().toImage();
    EXPECT_TRUE(page.save(TestSupport::picturePath("panels/panels-simulated-server.png")));
    // The history section is as tall as the visible area and stands below the others: the picture is of
    // the whole scrolled document, so that the graph is in it.
    QWidget* details = interface.pushed.first()->view();
    details->resize(320, 460);
    details->show();
    // The document is clear: the page colour behind it is the scroll view's.
    QWidget* document = panel()->object<StatInterfaceScrollView>("h-sv")->widget();
    QImage whole(document->size(), QImage::Format_RGB32);
    whole.fill(StatInterfaceScrollView::pageColor());
    document->render(&whole);
    EXPECT_TRUE(whole.save(TestSupport::picturePath("panels/panels-simulated-cpu-details.png")));

    // Every range tab draws the agent's history of its storage mode, newest point up to oldest.
    HistoryGraphContainer* container = panel()->histroyGraphItem();
    // The tabs' pictures side by side, four to a row.
    QImage tabs(container->width() * 4, container->height() * 2, QImage::Format_RGB32);
    tabs.fill(StatInterfaceScrollView::pageColor());
    QPainter painter(&tabs);
    for (int tab = 0; tab < HistoryGraphContainer::kTabs; ++tab) {
        SCOPED_TRACE(tab);
        container->selectGraph(tab);
        painter.drawImage(container->width() * (tab % 4), container->height() * (tab / 4),
                          container->grab().toImage());
        const HistoryGraphModel& model = history->model();
        EXPECT_EQ(model.cacheEntry(0).sampleid, qint64(cpu->idForInterval(tab + 1)));
        EXPECT_FALSE(model.point(0).empty);
        EXPECT_FALSE(model.point(HistoryGraphModel::kDrawnSamples - 1).empty);
    }
    painter.end();
    EXPECT_TRUE(tabs.save(TestSupport::picturePath("panels/panels-simulated-cpu-history-tabs.png")));
    server->cleanupFinal();
}

} // namespace
