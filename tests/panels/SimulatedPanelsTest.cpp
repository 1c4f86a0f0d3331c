// Every panel of a server connected over TLS on loopback to the simulated agent: the figures the agent sent,
// the agent update notice from a version document served on loopback, and the memory and load details pages
// with their history. The page, the details and their graphs are drawn into PNG files of the build tree to
// be looked at.
#include "PublishedVersions.h"
#include "ServerFixture.h"
#include "TestSupport.h"
#include "collectors/LoadStatCollector.h"
#include "collectors/MemoryStatCollector.h"
#include "collectors/UptimeStatCollector.h"
#include "graphs/HistoryGraph.h"
#include "graphs/HistoryGraphContainer.h"
#include "graphs/StatInterfaceGraphItem.h"
#include "panels/StatInterfaceLegendTextItem.h"
#include "panels/StatInterfaceLoad.h"
#include "panels/StatInterfaceMemory.h"
#include "panels/StatInterfaceScrollView.h"
#include "panels/StatInterfaceTextItem.h"
#include "panels/StatInterfaceUpdater.h"
#include "panels/StatInterfaceUptime.h"
#include "simulator/SimulatedAgent.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

namespace {

// Runs a real server object against an agent in the same process. The members here are destroyed
// before the server in the base class, so each test calls cleanupFinal at its end, while the agent
// and the version checker still exist.
class SimulatedPanels : public ServerFixture {
protected:
    std::unique_ptr<SimulatedAgent> agent;
    PublishedVersions versions{defaults};

    // The simulated agents run build 320; the desktop agent's 330 is published.
    void publishNewerAgent() {
        // Called before connecting, so that the checker is there when the update notice is made.
        // Build 330 is above the agent's 320, which makes the notice report an update.
        interface.checker = versions.publish(
            R"(<versions><agent platform="0" build="330" url="https://downloads.example/"/></versions>)");
        ASSERT_NE(interface.checker, nullptr);
    }
    // Starts an agent, builds a server for its port and returns once data has arrived and the page
    // is shown. A failed ASSERT leaves only this helper, not the test calling it, so callers check
    // the panels and collectors they use.
    void connectToAgent(int platform) {
        AgentOptions options;
        options.platform = platform;
        // On a second call this destroys the previous agent while the previous server still
        // exists, which is why a loop has to call cleanupFinal before it connects again.
        agent = std::make_unique<SimulatedAgent>(options);
        ASSERT_TRUE(agent->start());
        QVariantMap settings = manualSettings(QString("Simulated %1").arg(platform));
        settings["port"] = agent->port();
        server = makeServer(settings);
        // Without a guard time, pages opened in quick succession are all pushed; otherwise the
        // second tap could be swallowed.
        server->setHistoryTapGuard(std::chrono::milliseconds(0));
        // The load panel large, with its live graph.
        server->setPreference(QVariantMap{{"load", 2}}, "Display-Modes");
        // Replies update the panels of a selected server only, so it is selected before the first
        // one comes.
        server->didSelect();
        server->state = ServerCore::Connecting;
        server->connect();
        ASSERT_TRUE(TestSupport::waitUntil([&] { return server->connectionStatus == 10; }));
        // Brings the panels up to the data already filed, whatever they missed while being made.
        server->forceInterfaceUpdate();
        server->viewController()->view()->show();
        server->viewController()->view()->resize(660, 560);
    }
    // Gives null when there is no panel for the key or it is of another class.
    template <class Panel> Panel* panel(const QString& key) {
        return qobject_cast<Panel*>(server->interfaceWithKey(key));
    }
    // The panel and its row must exist, as neither is checked here.
    static QString value(StatInterface* panel, const QString& key) {
        return panel->object<StatInterfaceLegendTextItem>(key)->value()->text();
    }
    // The page opened last, its whole document drawn on the page colour.
    QImage details() {
        // Needs at least one pushed page, and one whose view is a StatInterfaceScrollView.
        QWidget* page = interface.pushed.last()->view();
        page->resize(320, 460);
        page->show();
        // Drawing the scrolled document and not the page itself also captures what lies below the
        // visible 460 pixels.
        QWidget* document = qobject_cast<StatInterfaceScrollView*>(page)->widget();
        QImage whole(document->size(), QImage::Format_RGB32);
        // A new QImage holds undefined pixels, so whatever the document leaves unpainted would
        // show as noise without the fill.
        whole.fill(StatInterfaceScrollView::pageColor());
        document->render(&whole);
        return whole;
    }
    // The history of the range has come and the graph shows it.
    static bool showsHistory(HistoryGraph* graph, StatCollector* collector, int mode = 1) {
        // Mode 0 holds the live samples, and the history ranges start at 1. The newest stored
        // sample, the collector's id for the range and the last one the graph took must agree. The
        // check for an id above 0 is needed because before any history three equal zeros would
        // pass.
        const StatSample newest = collector->sampleAtIndex(0, mode);
        return newest.sampleID > 0 && newest.sampleID == collector->idForInterval(mode) &&
               graph->latestSampleID() == newest.sampleID;
    }
    static QImage hovered(HistoryGraphContainer* container) {
        HistoryGraph* graph = container->graph()->graph();
        // Seventy percent across and forty percent down: in a graph of 300 by 100 the pointer is
        // at (210, 40). Going by the graph's size keeps it inside at any width.
        const QPointF at(graph->width() * 0.7, graph->height() * 0.4);
        QMouseEvent move(QEvent::MouseMove, at, graph->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        // Sent directly, so neither a real cursor nor mouse tracking is needed, and the hover is
        // in place when the container is grabbed.
        QApplication::sendEvent(graph, &move);
        return container->grab().toImage();
    }
    static void save(const QImage& image, const QString& name) {
        EXPECT_TRUE(image.save(TestSupport::picturePath("panels/" + name))) << name.toStdString();
    }
};

TEST_F(SimulatedPanels, AllPanelsOfADesktopAgentAndTheirPages) {
    publishNewerAgent();
    connectToAgent(7);
    auto* memory = dynamic_cast<MemoryStatCollector*>(server->collectorForKey("memory"));
    auto* load = dynamic_cast<LoadStatCollector*>(server->collectorForKey("load"));
    auto* uptime = dynamic_cast<UptimeStatCollector*>(server->collectorForKey("uptime"));
    ASSERT_TRUE(memory && load && uptime);
    // Waiting for a later id than this one makes sure that the figures compared come from a reply
    // that reached panels already on show.
    const double first = load->idForInterval(0);
    auto* memoryPanel = panel<StatInterfaceMemory>("memory");
    // These are functions and not fixed strings because every reply changes the figures: each poll
    // compares the panel with what the collector holds at that moment.
    const auto uptimeText = [&] { return StatInterfaceUptime::formattedTime(uptime->uptime); };
    const auto loadText = [&] {
        const StatSample averages = load->sampleAtIndex(0, 0);
        return QString("%1, %2, %3")
            .arg(StatInterfaceLoad::formatLoad(averages.value(0)),
                 StatInterfaceLoad::formatLoad(averages.value(1)),
                 StatInterfaceLoad::formatLoad(averages.value(2)));
    };
    const auto pressureText = [&] {
        // Rounded to a whole percent as in the legend, so 37.4 reads "37%".
        return QString::asprintf("%.0f%%", memory->sampleAtIndex(0, 0).value(14));
    };
    // A reply is filed in slices over several passes; the panels show its figures once the last one is in.
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        // All four conditions are tested in one pass, because a reply halfway filed may already
        // have moved one collector on while another panel still shows the old figure.
        return load->idForInterval(0) > first &&
               value(panel<StatInterfaceUptime>("uptime"), "text") == uptimeText() &&
               value(panel<StatInterfaceLoad>("load"), "text") == loadText() &&
               value(memoryPanel, "legend-pressure") == pressureText();
    }));

    // No events are handled between the wait and these checks, so they see the same state. If the
    // wait ran out, they tell which figure differed.
    EXPECT_EQ(value(panel<StatInterfaceUptime>("uptime"), "text"), uptimeText());
    EXPECT_EQ(value(panel<StatInterfaceLoad>("load"), "text"), loadText());
    EXPECT_EQ(memoryPanel->layoutVersion(), 3);
    EXPECT_TRUE(memoryPanel->showsPressure());
    EXPECT_EQ(value(memoryPanel, "legend-pressure"), pressureText());
    ASSERT_TRUE(panel<StatInterfaceUpdater>("updater")->hasUpdate);
    TestSupport::spin(200);
    save(server->viewController()->view()->grab().toImage(), "panels-simulated-all.png");

    // Performs the tile's action as a tap would; the page it opens is found in interface.pushed.
    memoryPanel->view()->tapaction().performAction();
    ASSERT_EQ(interface.pushed.size(), 1);
    const QList<StatInterfaceTextItem*>& processes = memoryPanel->processItems();
    // The history and the process rows are both filled after the page opens, so the picture waits
    // for the two of them.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return showsHistory(memoryPanel->historyGraph(), memory) &&
               !processes.first()->label()->text().isEmpty();
    }));
    TestSupport::spin(200);
    save(details(), "panels-simulated-memory-details.png");
    // Taken after details(), which shows and sizes the page, and so gives the graph its width, and
    // whose own picture must not contain the hover.
    save(hovered(memoryPanel->histroyGraphItem()), "panels-simulated-memory-history-hover.png");
    // The recording interface never closes a page, so the panel is told by hand before the next
    // one opens.
    memoryPanel->closedDetails();

    auto* loadPanel = panel<StatInterfaceLoad>("load");
    loadPanel->view()->tapaction().performAction();
    ASSERT_EQ(interface.pushed.size(), 2);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return showsHistory(loadPanel->historyGraph(), load); }));
    save(details(), "panels-simulated-load-details.png");
    save(hovered(loadPanel->histroyGraphItem()), "panels-simulated-load-history-hover.png");
    // Graphs count from 0 and history modes from 1, as mode 0 is live: graph 2 is mode 3.
    loadPanel->histroyGraphItem()->selectGraph(2);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return showsHistory(loadPanel->historyGraph(), load, 3); }));
    save(loadPanel->histroyGraphItem()->grab().toImage(), "panels-simulated-load-history-7-days.png");
    EXPECT_GT(loadPanel->historyGraph()->model().peak, 0);
    server->cleanupFinal();
}

// Goes through the same steps for both platforms, each with its own agent and server.
TEST_F(SimulatedPanels, TheMemoryPageOfUnixAndWindowsAgents) {
    for (const int platform : {2, 5}) {
        SCOPED_TRACE(platform);
        // Drops the pointers to the previous round's pages, so that details() cannot pick one if
        // the tap below pushes nothing.
        interface.pushed.clear();
        connectToAgent(platform);
        auto* memoryPanel = panel<StatInterfaceMemory>("memory");
        auto* memory = server->collectorForKey("memory");
        ASSERT_TRUE(memoryPanel && memory);
        if (platform == 5) {
            ASSERT_NE(server->interfaceWithKey("load"), nullptr);
            // A tile is given a parent by being placed in a column. The preference for a large
            // load panel set while connecting does not place it, as the column order for platform
            // 5 leaves it out.
            EXPECT_EQ(server->interfaceWithKey("load")->view()->parentWidget(), nullptr)
                << "made, but in no column of a Windows agent's page";
        }
        save(server->viewController()->view()->grab().toImage(),
             QString("panels-simulated-all-%1.png").arg(platform));
        memoryPanel->view()->tapaction().performAction();
        ASSERT_TRUE(
            TestSupport::waitUntil([&] { return showsHistory(memoryPanel->historyGraph(), memory); }));
        TestSupport::spin(200);
        save(details(), QString("panels-simulated-memory-details-%1.png").arg(platform));
        // Ends this round's connection before the next pass replaces first the agent and then the
        // server.
        server->cleanupFinal();
    }
}

} // namespace
