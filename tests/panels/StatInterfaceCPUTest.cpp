// The processor panel: its rows and layouts by platform, the figures it shows, the process list and the
// details page with its history graph.
#include "panels/StatInterfaceCPU.h"

#include "ServerFixture.h"
#include "TestSupport.h"
#include "collectors/CPUStatCollector.h"
#include "graphs/HistoryGraph.h"
#include "panels/StatInterfaceLegendTextItem.h"
#include "panels/StatInterfaceScrollView.h"
#include "panels/StatInterfaceTextItem.h"

namespace {

// Feeds a server hand-written agent replies and reads back what the processor panel makes of them:
// row texts, geometry and the pages pushed on the interface. The helper connectWith sets the
// version text, connects with sample 100 and forces the interface update, after which the panel is
// found under its key and its rows under theirs. Further replies then move the figures, and
// selectDetails opens the page whose sections, process rows and history graph are checked. Order
// matters: the version has to be known before the connection, because the rows depend on it.
class CPUPanel : public ServerFixture {
protected:
    StatInterfaceCPU* panel() { return qobject_cast<StatInterfaceCPU*>(server->interfaceWithKey("cpu")); }
    StatInterfaceLegendTextItem* row(const QString& key) {
        return panel()->object<StatInterfaceLegendTextItem>(key);
    }
    // A row that does not exist gives "(none)", so a comparison fails with a readable text instead
    // of following a null pointer.
    QString value(const QString& key) { return row(key) ? row(key)->value()->text() : QString("(none)"); }

    // Sample 100 is the starting point the expected figures rest on: a reply with identifier 101
    // is its neighbour and is averaged with it, a higher one is not. Statistics in extra travel in
    // the same first reply.
    void connectWith(qint64 platform, const QString& osVersion, const std::string& extra = "") {
        server->serverOSVersion = osVersion;
        connectAs(platform, cpuSample(100, 10, 5, 2.5) + extra);
        server->didSelect();
        // As the shell does before it shows the page.
        server->forceInterfaceUpdate();
        server->viewController()->view()->show();
    }
    // The load grows with the index, 10 for proc1 up to 50 for proc5, so the reply lists the
    // busiest process last and a panel that kept the reply's order would be noticed.
    static std::string processes(int count) {
        std::string items;
        for (int index = 1; index <= count; ++index) {
            items += "<item key=\"" + std::to_string(index) + "\" name=\"proc" + std::to_string(index) +
                     "\" c=\"" + std::to_string(index * 10) + "\"/>";
        }
        return "<stat type=\"processes\" interval=\"0\">" + items + "</stat>";
    }
};

TEST_F(CPUPanel, RowsAndTileHeightByPlatformAndSystemVersion) {
    struct Case {
        qint64 platform;
        const char* os;
        bool nice;
        StatInterfaceCPU::Layout layout;
        int tileHeight;
        const char* systemLabel;
        QStringList rows;
    };
    using Layout = StatInterfaceCPU::Layout;
    // The version decides on the nice row together with the platform: platform 7 has it with
    // "10.8.5" and with the two-part "10.9", but not with "10.9.0", while platform 5 lacks it even
    // with "10.8.5".
    const std::vector<Case> cases{
        {5, "10.8.5", false, Layout::Single, 142, "Privileged", {"user", "system", "idle"}},
        {7, "10.9.0", false, Layout::Single, 142, "System", {"user", "system", "idle"}},
        {7, "10.8.5", true, Layout::TwoLines, 157, "System", {"user", "system", "idle", "nice"}},
        {7, "10.9", true, Layout::TwoLines, 157, "System", {"user", "system", "idle", "nice"}},
        {2, "", true, Layout::Family, 157, "System", {"user", "system", "idle", "nice", "wait"}},
        {6,
         "7.2.0",
         true,
         Layout::Aix,
         157,
         "System",
         {"user", "system", "idle", "nice", "wait", "entitelment", "physical"}},
    };
    // Each case goes through the full list of keys, so a row that should be absent is checked as
    // well as those that should be there.
    const QStringList all{"user", "system", "idle", "nice", "wait", "entitelment", "physical"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.platform) + " " + c.os);
        server = makeServer(manualSettings());
        server->serverOSVersion = c.os;
        // Set by hand because the panel below is constructed before connectWith has told the
        // server its platform.
        server->platform = c.platform;
        // Made as the server makes it, before it is placed in a column.
        StatInterfaceCPU made(server.get());
        EXPECT_EQ(made.view()->height(), c.tileHeight);
        connectWith(c.platform, c.os);
        ASSERT_NE(panel(), nullptr);
        EXPECT_EQ(panel()->hasNice(), c.nice);
        EXPECT_EQ(StatInterfaceCPU::layoutFor(c.platform, c.nice), c.layout);
        EXPECT_EQ(row("system")->label()->text(), c.systemLabel);
        for (const QString& key : all)
            EXPECT_EQ(row(key) != nullptr, c.rows.contains(key)) << key.toStdString();
    }
}

TEST_F(CPUPanel, TwoLinesLayoutPutsTheRowsInPlace) {
    connectWith(7, "10.8.5");
    StatsSectionsBackground* tile = panel()->view();
    tile->resize(320, 157);
    // Upper line 28 above the bottom, lower 13; 15 inset, 10 apart.
    EXPECT_EQ(row("user")->geometry(), QRect(15, 114, 140, 15));
    // Two columns share 320 - 2 * 15 - 10 = 280 points, 140 each, so the second starts at 15 + 140
    // + 10 = 165. The upper row's top is 157 - 28 - 15 = 114.
    EXPECT_EQ(row("nice")->geometry(), QRect(165, 114, 140, 15));
    EXPECT_EQ(row("system")->geometry(), QRect(15, 129, 140, 15));
    // The graph ends at 34 + 75 = 109, five points above the upper row.
    EXPECT_EQ(panel()->object<QWidget>("graph")->geometry(), QRect(15, 34, 290, 75));
    EXPECT_EQ(panel()->header()->geometry(), QRect(0, 6, 320, 29));
}

TEST_F(CPUPanel, AFamilyLayoutWithoutNiceKeepsAnEmptyPlace) {
    // An agent whose version text reads as new: the layout names a nice row that does not exist.
    connectWith(2, "10.9.0");
    EXPECT_FALSE(panel()->hasNice());
    EXPECT_EQ(row("nice"), nullptr);
    panel()->view()->resize(320, 157);
    // Three columns share 320 - 2 * 15 - 2 * 10 = 270 points, 90 each, and start at 15, 115 and
    // 215. The place at 115 is the missing row's, and the system row does not move up into it.
    EXPECT_EQ(row("user")->geometry(), QRect(15, 114, 90, 15));
    EXPECT_EQ(row("system")->geometry(), QRect(215, 114, 90, 15));
    EXPECT_EQ(value("user"), "10.0%");
}

TEST_F(CPUPanel, ShowsTheMeanOfTwoConsecutiveSamplesAndIdleAsTheRest) {
    connectWith(7, "10.9.0");
    // Idle is what the other figures leave: 100 - 10 - 5 - 2.5.
    EXPECT_EQ(value("idle"), "82.5%");
    // Follows sample 100 directly, so the user figure is the mean of 10 and 20.
    reply(cpuSample(101, 20, 5, 2.5));
    EXPECT_EQ(value("user"), "15.0%");
    // Samples 102 and 103 are missing, so 104 has no neighbour and its 40 is shown alone.
    reply(cpuSample(104, 40, 5, 2.5));
    EXPECT_EQ(value("user"), "40.0%");
    EXPECT_EQ(value("system"), "5.0%");

    // The first sample of an agent is number 1: the slot before it was never written.
    server = makeServer(manualSettings());
    connectAs(7, cpuSample(1, 10, 5, 2.5));
    server->forceInterfaceUpdate();
    // Averaging with the unwritten slot would give 5.0%.
    EXPECT_EQ(value("user"), "10.0%");
    EXPECT_EQ(value("idle"), "82.5%");
}

TEST_F(CPUPanel, AixShowsPhysicalWithTwoDecimals) {
    connectWith(6, "7.2.0");
    reply(
        "<stat type=\"cpu\" interval=\"0\" samples=\"1\"><s id=\"300\" u=\"1\" s=\"2\" io=\"3\" ent=\"4.25\" "
        "phys=\"0.125\"/></stat>");
    EXPECT_EQ(value("wait"), "3.0%");
    // Both 4.25 and 0.125 are exact in binary and lie halfway between two printable values; the
    // tie goes to the even digit, hence 4.2 and 0.12 rather than 4.3 and 0.13.
    EXPECT_EQ(value("entitelment"), "4.2%");
    EXPECT_EQ(value("physical"), "0.12%");
}

TEST_F(CPUPanel, DetailsPageSectionsByProtocolProcessesAndHistory) {
    struct Case {
        qint64 platform;
        qint64 protocol;
        bool history;
        bool withProcesses;
        int sections;
        bool historySection;
    };
    // The full page has four sections. Protocol 2, a reply without processes, or a platform
    // without history each takes one away. Platform 2 has history only when the server's support
    // is set, platform 0 not even then, and platform 7 without it.
    const std::vector<Case> cases{
        {7, 3, false, true, 4, true}, {2, 3, false, true, 3, false}, {2, 3, true, true, 4, true},
        {0, 3, true, true, 3, false}, {7, 2, false, true, 3, true},  {7, 3, false, false, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.platform) + " protocol " + std::to_string(c.protocol));
        server = makeServer(manualSettings());
        server->serverProtocolVersion = c.protocol;
        server->setHistorySupport(c.history);
        connectWith(c.platform, "10.9.0", c.withProcesses ? processes(2) : "");
        panel()->selectDetails();
        ASSERT_EQ(interface.pushed.size(), 1);
        auto* scroll = qobject_cast<StatInterfaceScrollView*>(interface.pushed.first()->view());
        ASSERT_NE(scroll, nullptr);
        // Direct children only, since the sections contain widgets of their own.
        EXPECT_EQ(scroll->widget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(),
                  c.sections);
        EXPECT_EQ(panel()->histroyGraphItem() != nullptr, c.historySection);
        // The number of rows is fixed at 20 although the reply lists two processes.
        EXPECT_EQ(panel()->processItems().size(), c.withProcesses ? 20 : 0);
        EXPECT_EQ(panel()->object<QWidget>("h-threads") != nullptr, true);
        // The list belongs to the fixture and outlives this case's server; the next case expects
        // exactly one page in it.
        interface.pushed.clear();
    }
}

TEST_F(CPUPanel, TheProcessListShowsTheBusiestFirstAndKeepsUnusedRows) {
    connectWith(7, "10.9.0", processes(5));
    panel()->selectDetails();
    reply(processes(5));
    const QList<StatInterfaceTextItem*>& rows = panel()->processItems();
    ASSERT_EQ(rows.size(), 20);
    EXPECT_EQ(rows[0]->label()->text(), "proc5");
    EXPECT_EQ(rows[0]->value()->text(), "50.0%");
    EXPECT_EQ(rows[4]->label()->text(), "proc1");
    EXPECT_EQ(rows[5]->label()->text(), "");
    EXPECT_EQ(rows[5]->value()->text(), "0%");
}

TEST_F(CPUPanel, OpeningMarksTheCollectorsAndClosingLetsTheGraphGoLater) {
    connectWith(7, "10.9.0", processes(1));
    StatCollector* cpu = server->collectorForKey("cpu");
    StatCollector* processesCollector = server->collectorForKey("processes");
    // Short enough for the wait at the end to see the delayed clearing.
    panel()->setCacheClearDelay(std::chrono::milliseconds(20));
    panel()->selectDetails();
    EXPECT_TRUE(cpu->selected);
    EXPECT_TRUE(cpu->needsUpdate);
    EXPECT_EQ(processesCollector->selectionKey(), "cpu");

    reply(cpuSample(101, 30, 5, 1) + processes(1));
    // Mean of samples 100 and 101: (10 + 30) / 2.
    EXPECT_EQ(panel()->object<StatInterfaceLegendTextItem>("h-user")->value()->text(), "20.0%");
    EXPECT_EQ(panel()->object<StatInterfaceTextItem>("h-processcount")->value()->text(), "0");

    HistoryGraph* history = panel()->histroyGraphItem()->graph()->graph();
    // An arbitrary mark: the graph falling back to 0 shows that it was cleared.
    history->setLatestSampleID(42);
    panel()->closedDetails();
    EXPECT_FALSE(cpu->selected);
    EXPECT_TRUE(processesCollector->selectionKey().isEmpty());
    // Opened again before the delay: the drawing still goes.
    server->unblockHistoryTaps();
    panel()->selectDetails();
    // Marked again after the reopening, so that the fall to 0 comes from the pending clearing and
    // not from the opening itself.
    history->setLatestSampleID(42);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return history->latestSampleID() == 0; }));
}

// The agent announces the newest history sample before it sends the history: the open page's graph has
// drawn that range empty, and the history under the same newest identifier is drawn when it comes.
TEST_F(CPUPanel, AHistoryUnderTheAnnouncedNewestIsDrawnWhenItComes) {
    connectWith(7, "10.9.0");
    // Names 700 as the newest sample of interval 1 but carries no samples.
    reply(R"(<stat type="cpu" interval="1" id="700"/>)");
    panel()->selectDetails();
    QWidget* page = interface.pushed.first()->view();
    page->resize(320, 1000);
    page->show();
    const HistoryGraphModel& model = panel()->histroyGraphItem()->graph()->graph()->model();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return model.cacheEntry(0).sampleid == 700; }));
    ASSERT_TRUE(model.cacheEntry(1).empty);

    // Identifiers 101 to 700 are 600 samples. Entry 0 is the newest, so entry 599 is sample 101,
    // and waiting for it shows that the range was drawn down to its oldest point.
    std::string history = R"(<stat type="cpu" interval="1" id="700" samples="600">)";
    for (int id = 101; id <= 700; ++id)
        history +=
            "<s id=\"" + std::to_string(id) + "\" time=\"" + std::to_string(id * 6) + "\" u=\"20\" s=\"5\"/>";
    reply(history + "</stat>");
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !model.cacheEntry(599).empty; }));
}

TEST_F(CPUPanel, APageOpenedWithoutItsCollectorStartsFromNothing) {
    connectWith(7, "10.9.0");
    // The panel stays after its collector is gone, so the page has to open without one.
    server->removeStatCollector("cpu");
    panel()->selectDetails();
    ASSERT_NE(panel()->histroyGraphItem(), nullptr);
    EXPECT_EQ(panel()->histroyGraphItem()->graph()->graph()->latestSampleID(), 0);
    EXPECT_EQ(interface.pushed.size(), 1);
}

} // namespace
