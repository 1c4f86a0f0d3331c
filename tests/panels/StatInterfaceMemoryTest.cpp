// The memory panel: the memory model it reads by platform, protocol and system version, its tile, the
// figures it shows, the details page of each platform and its process list.
#include "panels/StatInterfaceMemory.h"

#include "ServerFixture.h"
#include "TestSupport.h"
#include "graphs/BarGraph.h"
#include "graphs/MemoryGraph.h"
#include "graphs/StatInterfaceGraphItem.h"
#include "kit/ValueFormat.h"
#include "panels/StatInterfaceBarGraphItem.h"
#include "panels/StatInterfaceLegendTextItem.h"
#include "panels/StatInterfaceScrollView.h"
#include "panels/StatInterfaceTextItem.h"

#include <map>

namespace {

constexpr double kGiB = 1024.0 * 1024 * 1024;

using Attributes = std::map<std::string, double>;

// Each helper looks the panel up anew through the fixture's server, so a test can replace the
// server in a loop and read the new panel without keeping a pointer into the old one. The usual
// order is connectWith, then openDetails, then value, label, bar or sections.
class MemoryPanel : public ServerFixture {
protected:
    StatInterfaceMemory* panel() {
        return qobject_cast<StatInterfaceMemory*>(server->interfaceWithKey("memory"));
    }
    // A missing row gives "(none)", so a test can tell a row that the page does not have from a
    // row whose text is empty.
    QString value(const QString& key) {
        auto* row = panel()->object<StatInterfaceLegendTextItem>(key);
        return row ? row->value()->text() : QString("(none)");
    }
    QString label(const QString& key) {
        auto* row = panel()->object<StatInterfaceLegendTextItem>(key);
        return row ? row->label()->text() : QString("(none)");
    }
    // The result is a fraction from 0 to 1, not a percentage: 40 used of 100 reads as 0.4. A
    // missing bar gives -1, which no real fraction equals.
    double bar(const QString& key) {
        auto* item = panel()->object<StatInterfaceBarGraphItem>(key);
        return item ? qobject_cast<BarGraph*>(item->graph())->percentage : -1;
    }
    // Builds a reply with one sample that carries the reply's own identifier. The numbers pass
    // through std::to_string, which writes six decimals, so 40 goes out as "40.000000".
    static std::string memory(int identifier, const Attributes& attributes) {
        const std::string id = std::to_string(identifier);
        std::string sample = "<s id=\"" + id + "\"";
        for (const auto& [name, number] : attributes)
            sample += " " + name + "=\"" + std::to_string(number) + "\"";
        return "<stat type=\"memory\" interval=\"0\" id=\"" + id + "\" samples=\"1\">" + sample + "/></stat>";
    }
    // Process n uses n MiB, so the reply lists the smallest first. A panel that merely kept the
    // order of the reply would fail the test of the sorting.
    static std::string processes(int count) {
        std::string items;
        for (int index = 1; index <= count; ++index)
            items += "<item key=\"" + std::to_string(index) + "\" name=\"proc" + std::to_string(index) +
                     "\" m=\"" + std::to_string(index * 1048576) + "\"/>";
        return "<stat type=\"processes\" interval=\"0\">" + items + "</stat>";
    }
    // Connected and selected, as the shell does before it shows the page.
    void connectWith(qint64 platform, qint64 protocol, const QString& os, const Attributes& sample,
                     const std::string& extra = "") {
        // Protocol and system version are set before the first reply is handled, because the
        // memory model depends on both and the panel must not be built from the values of a fresh
        // server.
        server->serverProtocolVersion = protocol;
        server->serverOSVersion = os;
        connectAs(platform, memory(100, sample) + extra);
        server->didSelect();
        server->forceInterfaceUpdate();
    }
    // The pushed pages are cleared first, so the one page counted here is the page just opened and
    // first() in sections() finds it. The update afterwards fills the rows. A failed ASSERT leaves
    // only this helper, not the test that called it.
    void openDetails() {
        interface.pushed.clear();
        panel()->selectDetails();
        ASSERT_EQ(interface.pushed.size(), 1);
        server->forceInterfaceUpdate();
    }
    // Counts the direct children of the scrolled widget. A recursive search, the default of
    // findChildren, would count the rows and graphs inside each section too. openDetails must have
    // pushed the page before.
    int sections() {
        auto* scroll = qobject_cast<StatInterfaceScrollView*>(interface.pushed.first()->view());
        return int(scroll->widget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size());
    }
};

// Version 3 starts at 10.10.3 and version 2 covers 10.9.5 and 10.10.2, both for platform 7 with
// protocol 3 alone. The parts of the version must be compared as numbers: as text, "10.9.5" would
// sort after "10.10.3". A bare "10.10" is expected to give 1, although 10.10.2 gives 2.
TEST(MemoryModel, LayoutVersionByPlatformProtocolAndSystem) {
    struct Case {
        qint64 platform;
        qint64 protocol;
        const char* os;
        int version;
    };
    const Case cases[] = {
        {7, 3, "10.10.3", 3}, {7, 3, "10.11.0", 3}, {7, 3, "10.10.2", 2}, {7, 3, "10.9.5", 2},
        {7, 3, "10.8.5", 1},  {7, 3, "10.10", 1},   {7, 2, "10.10.3", 1}, {2, 3, "10.10.3", 1},
        {5, 3, "10.10.3", 1}, {1, 3, "10.10.3", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StatInterfaceMemory::layoutVersionFor(c.platform, c.protocol, c.os), c.version)
            << c.platform << " " << c.protocol << " " << c.os;
}

// Pressure needs platform 7, protocol 3 and at least the system 10.9.0. Each of the three false
// rows breaks one of these conditions while the other two hold.
TEST_F(MemoryPanel, TheTileShowsPressureOnlyForRecentDesktopAgents) {
    struct Case {
        qint64 platform;
        qint64 protocol;
        const char* os;
        bool pressure;
    };
    const Case cases[] = {
        {7, 3, "10.9.0", true}, {7, 3, "10.8.5", false}, {7, 2, "10.10.3", false}, {2, 3, "10.10.3", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.platform) + " " + c.os);
        // A new server for each case, so that the tile is laid out from scratch and nothing of the
        // previous platform remains.
        server = makeServer(manualSettings());
        connectWith(c.platform, c.protocol, c.os, {{"to", 100}, {"u", 40}, {"pressure", 25}});
        EXPECT_EQ(panel()->showsPressure(), c.pressure);
        StatsSectionsBackground* tile = panel()->view();
        EXPECT_EQ(tile->height(), 79);
        EXPECT_FALSE(tile->tapaction().isNull()) << "every platform has the page";
        // The expected rectangles follow from the width of 320. Margins of 15 leave 290 for a
        // single graph; with pressure shown, two columns 10 apart share it, (290 - 10) / 2 = 140
        // each, and the second starts at 15 + 140 + 10 = 165.
        tile->resize(320, 79);
        auto* used = panel()->object<QWidget>("graph-traditional");
        auto* usedLegend = panel()->object<QWidget>("legend-traditional");
        EXPECT_EQ(used->geometry(), c.pressure ? QRect(15, 34, 140, 10) : QRect(15, 34, 290, 10));
        EXPECT_EQ(usedLegend->geometry(), c.pressure ? QRect(15, 49, 140, 15) : QRect(15, 49, 290, 15));
        // The pressure graph exists in every case. Whether the tile shows it can be told only from
        // its parent.
        EXPECT_EQ(panel()->object<QWidget>("graph-pressure")->parentWidget() == tile, c.pressure);
        if (c.pressure) {
            EXPECT_EQ(panel()->object<QWidget>("legend-pressure")->geometry(), QRect(165, 49, 140, 15));
        }
        EXPECT_EQ(value("legend-traditional"), "40%");
        EXPECT_DOUBLE_EQ(bar("graph-traditional"), 0.4);
        // The pressure text is filled in even where the tile leaves the pressure out, so this
        // check stands outside the condition.
        EXPECT_EQ(value("legend-pressure"), "25%");
    }
}

// Each row fixes one way to the used memory. Reported: 2 of 8 GiB is 25%. Traditional: 8 - 6 = 2
// GiB, again 25%. Pressure model: wired 1, app 2 and compressed 1 make 4 of 16 GiB, and free is
// the other 12, not the 1 that the agent reported. A total of 0 must give 0% instead of a division
// by zero.
TEST_F(MemoryPanel, FiguresFromTheNewestSample) {
    struct Case {
        const char* name;
        qint64 platform;
        qint64 protocol;
        const char* os;
        Attributes sample;
        const char* usedPercent;
        double swapBar;
        // The traditional page has no row of the used memory.
        QString used;
        // Outside the pressure model this is the reported figure, or 0 if the sample has none: the
        // Windows row expects 0 although 3 of its 4 GiB are not used.
        QString free;
        // A rate taken from "pif", except on the traditional page, where it is the plain count
        // from "pi" with its digits grouped.
        QString pageIn;
    };
    // clang-format off
    const Case cases[] = {
        {"used reported", 2, 3, "",
         {{"to", 8 * kGiB}, {"u", 2 * kGiB}, {"f", 5 * kGiB}, {"su", kGiB}, {"st", 4 * kGiB}, {"pif", 2048}},
         "25%", 0.25, formatSize(2 * kGiB), formatSize(5 * kGiB), formatKilobyteRate(2048)},
        {"traditional: used is what is not free", 7, 2, "10.8.5",
         {{"to", 8 * kGiB}, {"f", 6 * kGiB}, {"pi", 1234567}},
         "25%", 0, "(none)", formatSize(6 * kGiB), formatGroupedNumber(1234567)},
        {"pressure model: wired, app and compressed", 7, 3, "10.10.3",
         {{"to", 16 * kGiB}, {"f", kGiB}, {"w", kGiB}, {"app", 2 * kGiB}, {"c", kGiB}},
         "25%", 0, formatSize(4 * kGiB), formatSize(12 * kGiB), formatKilobyteRate(0)},
        {"nothing of nothing", 2, 3, "", {{"to", 0}, {"u", 0}},
         "0%", 0, formatSize(0), formatSize(0), formatKilobyteRate(0)},
        {"Windows: rates with an old protocol", 5, 2, "", {{"to", 4 * kGiB}, {"u", kGiB}, {"pof", 10}, {"pif", 20}},
         "25%", 0, formatSize(kGiB), formatSize(0), formatKilobyteRate(20)},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server = makeServer(manualSettings());
        connectWith(c.platform, c.protocol, c.os, c.sample, processes(1));
        openDetails();
        EXPECT_EQ(value("legend-traditional"), c.usedPercent);
        // The swap bar is used over total swap, 1 of 4 GiB giving 0.25. Samples without swap
        // figures must give 0, not a quotient of two zeros.
        EXPECT_DOUBLE_EQ(bar("h-swapgraph"), c.swapBar);
        EXPECT_EQ(value("h-used"), c.used);
        EXPECT_EQ(value("h-free"), c.free);
        EXPECT_EQ(value("h-pagein"), c.pageIn);
        // The sample is asked with contains() first, since at() throws for a missing key. A
        // missing figure counts as 0, as the panel is expected to treat it.
        EXPECT_EQ(value("h-swaplegend"), formatSizeOfTotal(c.sample.contains("su") ? c.sample.at("su") : 0,
                                                           c.sample.contains("st") ? c.sample.at("st") : 0));
    }
}

TEST_F(MemoryPanel, DetailsPageByPlatform) {
    struct Case {
        const char* name;
        qint64 platform;
        qint64 protocol;
        const char* os;
        // What the agent says of its history. It decides for platform 2 alone in this table:
        // platforms 7 and 5 have a history without it, and platform 1 has none even with it.
        bool historySupport;
        int sections;
        QStringList rows;
        QStringList absent;
        QString swapLabel;
        // Whether the page has a process list. Platform 2 has one with protocol 3 but not with
        // protocol 2, while platforms 7 and 5 have one with protocol 2 as well.
        bool processes;
        bool history;
        // Series of the history graph, and of the live one.
        int historySeries;
        QString toolTipLabel;
    };
    // clang-format off
    const Case cases[] = {
        {"desktop, newest", 7, 3, "10.10.3", false, 6, {"h-pgraph-legend", "h-ugraph", "h-app", "h-cache"},
         {"h-active"}, "Swap", true, true, 1, "Pressure"},
        {"desktop, traditional", 7, 2, "10.8.5", false, 5, {"h-wired", "h-active", "h-inactive", "h-compressed"},
         {"h-pgraph-legend", "h-used"}, "Swap", true, true, 3, "Pressure"},
        {"Windows", 5, 2, "", false, 5, {"h-used", "h-free"},
         {"h-wired"}, "Commited", true, true, 1, "Used"},
        {"Linux, old protocol", 2, 2, "", true, 5, {"h-cached", "h-active", "h-buffer"},
         {"h-wired"}, "Swap", false, true, 1, "Used"},
        {"Linux without history", 2, 3, "", false, 5, {"h-cached"},
         {}, "Swap", true, false, 0, "Used"},
        {"AIX", 6, 3, "", false, 5, {"h-used", "h-free", "h-virtuallegend", "h-virtualgraph"},
         {"h-cached"}, "Paging Space", true, false, 0, "Used"},
        {"Solaris", 3, 3, "", false, 5, {"h-locked", "h-kernel"},
         {"h-cached"}, "Swap", true, false, 0, "Used"},
        {"an unknown platform", 1, 3, "", true, 3, {"h-wired"},
         {"h-used"}, "Swap", false, false, 0, "Pressure"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server = makeServer(manualSettings());
        server->setHistorySupport(c.historySupport);
        connectWith(c.platform, c.protocol, c.os, {{"to", 100}, {"u", 50}}, processes(2));
        openDetails();
        EXPECT_EQ(interface.pushed.first()->title(), "Memory");
        EXPECT_EQ(sections(), c.sections);
        for (const QString& key : c.rows)
            EXPECT_NE(panel()->object<QWidget>(key), nullptr) << key.toStdString();
        for (const QString& key : c.absent)
            EXPECT_EQ(panel()->object<QWidget>(key), nullptr) << key.toStdString();
        EXPECT_EQ(label("h-swaplegend"), c.swapLabel);
        // The list has a fixed 20 rows when it exists, although the reply holds only two
        // processes.
        EXPECT_EQ(panel()->processItems().size(), c.processes ? 20 : 0);
        ASSERT_EQ(panel()->histroyGraphItem() != nullptr, c.history);
        auto* live = qobject_cast<MemoryGraph*>(panel()->object<StatInterfaceGraphItem>("h-pgraph")->graph());
        ASSERT_NE(live, nullptr);
        EXPECT_EQ(live->toolTipLabel(), c.toolTipLabel);
        EXPECT_EQ(live->serverPlatform(), c.platform);
        if (c.history) {
            auto* history = qobject_cast<MemoryGraph*>(panel()->historyGraph());
            // The count is asserted before the loop below indexes both lists of series, so a graph
            // with too few ends the test instead of being read out of range.
            ASSERT_EQ(int(history->config().graphs.size()), c.historySeries);
            // Configured as the live graph.
            for (int series = 0; series < c.historySeries; ++series)
                EXPECT_EQ(history->config().graphs[size_t(series)].keys,
                          live->config().graphs[size_t(series)].keys);
        }
    }
}

TEST_F(MemoryPanel, TheCacheRowIsNamedByTheMemoryModel) {
    connectWith(7, 3, "10.10.3", {{"to", 100}});
    openDetails();
    EXPECT_EQ(label("h-cache"), "Cache");
    // The second model needs a new server, because the first page was built for version 3.
    // openDetails clears the pushed pages, so its count of one holds again.
    server = makeServer(manualSettings());
    connectWith(7, 3, "10.9.5", {{"to", 100}});
    openDetails();
    EXPECT_EQ(panel()->layoutVersion(), 2);
    EXPECT_EQ(label("h-cache"), "File Cache");
}

TEST_F(MemoryPanel, ProcessesLargestFirstAndUnusedRowsKeepTheirTexts) {
    connectWith(7, 3, "10.10.3", {{"to", 100}}, processes(12));
    StatCollector* processCollector = server->collectorForKey("processes");
    openDetails();
    // The two collectors are marked in different ways: the process collector gets the key
    // "memory", the memory collector only its selected flag. Closing the page must undo both.
    EXPECT_EQ(processCollector->selectionKey(), "memory");
    EXPECT_TRUE(server->collectorForKey("memory")->selected);
    const QList<StatInterfaceTextItem*>& rows = panel()->processItems();
    ASSERT_EQ(rows.size(), 20);
    EXPECT_EQ(rows[0]->label()->text(), "proc12");
    EXPECT_EQ(rows[0]->value()->text(), formatSize(12 * 1048576));
    EXPECT_EQ(rows[11]->label()->text(), "proc1");
    // Twelve processes fill rows 0 to 11. The rows behind them stay in the list with an empty name
    // and a size of 0.
    EXPECT_EQ(rows[12]->label()->text(), "");
    EXPECT_EQ(rows[12]->value()->text(), formatSize(0));

    // A short delay, so that the wait at the end of the test does not have to sit out the panel's
    // normal one.
    panel()->setCacheClearDelay(std::chrono::milliseconds(10));
    HistoryGraph* history = panel()->historyGraph();
    // Any identifier other than 0 would do. It makes the later 0 proof that the graph was cleared,
    // not that it never held a sample.
    history->setLatestSampleID(42);
    panel()->closedDetails();
    EXPECT_TRUE(processCollector->selectionKey().isEmpty());
    EXPECT_FALSE(server->collectorForKey("memory")->selected);
    // The selection is dropped at once but the graph is cleared after the delay, so this is
    // polled. The graph pointer is read after the page has closed and so has to stay valid until
    // then.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return history->latestSampleID() == 0; }));
}

} // namespace
