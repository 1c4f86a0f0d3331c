// The disk activity panel: its totals, what a tap opens by the number of disks and the server's history,
// the tiles of the intermediate page with the volumes in their headers, and the display modes.
#include "panels/StatInterfaceDiskActivity.h"

#include "MadeViews.h"
#include "ServerFixture.h"
#include "TestSupport.h"
#include "kit/ValueFormat.h"
#include "panels/StatInterfaceDiskActivityItem.h"
#include "panels/StatInterfaceScrollView.h"
#include "panels/StatInterfaceTextItem.h"

#include <QScrollBar>

namespace {

// Builds disk activity replies from small disk descriptions and checks what the panel shows for
// them: totals, tiles, headers, pages and the large mode. A Disk becomes one item of the reply
// that activity writes, and connectWith gives that reply to a fresh server, after which taps and
// further replies change the state. One disk leads straight to its history where there is one,
// several lead to an intermediate page of tiles, and a tile leads on to its disk's history. Volume
// names come from separate disks and diskinfo statistics that are sent along.
struct Disk {
    std::string key;
    std::string attributes;
    // Identifier of its newest sample and read, write, read and write operations.
    int id = 5;
    double read = 0;
    double write = 0;
    double readOperations = 0;
    double writeOperations = 0;
};

// The id here is the newest sample of the whole reply, while each disk has its own. A disk whose
// id is lower than the reply's counts as out of date, which is how a test leaves it out of the
// totals.
std::string activity(const std::vector<Disk>& disks, int id = 5, const std::string& extra = "") {
    std::string items;
    for (const Disk& disk : disks) {
        items += "<item uuid=\"" + disk.key + "\" " + disk.attributes + " samples=\"1\"><s id=\"" +
                 std::to_string(disk.id) + "\" r=\"" + std::to_string(disk.read) + "\" w=\"" +
                 std::to_string(disk.write) + "\" rIOPS=\"" + std::to_string(disk.readOperations) +
                 "\" wIOPS=\"" + std::to_string(disk.writeOperations) + "\"/></item>";
    }
    return "<stat type=\"diskactivity\" interval=\"0\" id=\"" + std::to_string(id) + "\"" + extra + ">" +
           items + "</stat>";
}

// Two volumes on disk0, one on disk1, as a Mac's agent describes them.
const std::string macVolumes =
    "<stat type=\"disks\" interval=\"0\"><item uuid=\"a\" n=\"Macintosh HD\" bsd=\"disk0s2\"/>"
    "<item uuid=\"b\" n=\"Data\" bsd=\"disk0s3\"/><item uuid=\"c\" n=\"Photos\" bsd=\"disk1s1\"/></stat>"
    "<stat type=\"diskinfo\" interval=\"0\" session=\"4\"><item key=\"disk0\" "
    "partitions=\"disk0s2,disk0s3\"/>"
    "<item key=\"disk1\" partitions=\"disk1s1\"/></stat>";

// Expects statistics that contain disk activity: the helpers look the panel up under "activity"
// and use it without a null check.
class DiskActivityPanel : public ServerFixture {
protected:
    StatInterfaceDiskActivity* panel() {
        return qobject_cast<StatInterfaceDiskActivity*>(server->interfaceWithKey("activity"));
    }
    QString value(const char* key) { return panel()->object<StatInterfaceTextItem>(key)->value()->text(); }

    // Starts over with a new server and an empty page list, so a test can call it once per case.
    // History support is set before the connection.
    void connectWith(qint64 platform, const std::string& statistics, bool history = false) {
        server = makeServer(manualSettings());
        interface.pushed.clear();
        server->setHistorySupport(history);
        connectAs(platform, statistics);
        server->didSelect();
        server->forceInterfaceUpdate();
        server->viewController()->view()->show();
    }
    // The server holds back taps that follow each other quickly, so the block is lifted first and
    // tests need not wait between taps.
    void tap(StatsSectionsBackground* view) {
        server->unblockHistoryTaps();
        view->tapaction().performAction();
    }
    QStringList headers() {
        QStringList texts;
        for (const auto& tile : panel()->items())
            texts << tile->header()->label();
        return texts;
    }
};

TEST_F(DiskActivityPanel, TotalsOfTheCurrentDisksAndTheirTiles) {
    // Disk2 has sample 4 in a reply whose newest is 5, and its large figures would show in every
    // total if it were counted.
    connectWith(7, activity({{"disk0", "bsd=\"disk0\" n=\"SSD\"", 5, 1024, 2048, 10.4, 3},
                             {"disk1", "bsd=\"disk1\"", 5, 1024, 0, 5, 2.6},
                             {"disk2", "bsd=\"disk2\"", 4, 999999, 999999, 999, 999}}));
    ASSERT_NE(panel(), nullptr);
    EXPECT_TRUE(panel()->hasItems);
    EXPECT_EQ(value("read"), formatRate(2048)) << "the disk whose sample is older adds nothing";
    EXPECT_EQ(value("write"), formatRate(2048));
    // The sums are formatted without decimals: 10.4 + 5 = 15.4 gives 15, and 3 + 2.6 = 5.6 gives
    // 6.
    EXPECT_EQ(value("readiops"), "15");
    EXPECT_EQ(value("writeiops"), "6");
    EXPECT_EQ(panel()->object<StatInterfaceTextItem>("writeiops")->label()->text(), "Write/s");

    panel()->view()->tapaction().performAction();
    ASSERT_EQ(interface.pushed.size(), 1);
    EXPECT_EQ(interface.pushed[0]->title(), "Disk Activity");
    ASSERT_EQ(panel()->items().size(), 3u);
    // A tile is headed by the disk's n, or by its bsd name where it has none.
    EXPECT_EQ(headers(), (QStringList{"SSD", "disk1", "disk2"}));
    const auto& ssd = *panel()->items()[0];
    EXPECT_EQ(ssd.object<StatInterfaceTextItem>("readiops")->value()->text(), "10");
    // The tile's label is "Writes/s" where the panel's own is "Write/s".
    EXPECT_EQ(ssd.object<StatInterfaceTextItem>("writeiops")->label()->text(), "Writes/s");
    EXPECT_EQ(ssd.object<StatInterfaceTextItem>("write")->value()->text(), formatRate(2048));

    // Three tiles in two columns across the 320-point page: the last row is one tile and a blank.
    QWidget* document = qobject_cast<StatInterfaceScrollView*>(interface.pushed[0]->view())->widget();
    // Three tiles and the blank.
    EXPECT_EQ(document->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 4);
    // Five points are left at either side: (320 - 2 * 5) / 2 = 155 for each tile.
    EXPECT_EQ(ssd.view()->geometry(), QRect(5, 0, 155, 201));
    EXPECT_EQ(panel()->items()[1]->view()->geometry(), QRect(160, 0, 155, 201));
    EXPECT_EQ(panel()->items()[2]->view()->geometry(), QRect(5, 201, 155, 201));
    // Two rows of 201.
    EXPECT_EQ(document->height(), 402);

    // A fourth disk fills the blank, and a live reply without the third drops its tile.
    reply(activity({{"disk0", "", 6}, {"disk1", "bsd=\"disk1\"", 6}, {"disk3", "bsd=\"disk3\"", 6}}, 6));
    // The reply sent disk0 without any attributes, and the name from the first reply still heads
    // its tile.
    EXPECT_EQ(headers(), (QStringList{"SSD", "disk1", "disk3"}));
    EXPECT_EQ(document->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 4);
}

TEST_F(DiskActivityPanel, WhatATapOpens) {
    struct Case {
        const char* name;
        qint64 platform;
        bool history;
        std::vector<Disk> disks;
        QStringList pages;
    };
    // Platform 7 has history without the server's support flag, platform 2 only with it, and
    // platform 1 not even then. The page titles alone do not tell a history from the intermediate
    // page, as both read "Disk Activity"; the collector's mark checked below does.
    const std::vector<Case> cases{
        {"one disk with history: its history", 7, false, {{"disk0", "bsd=\"disk0\""}}, {"Disk Activity"}},
        {"one disk without history: nothing", 2, false, {{"disk0", "bsd=\"disk0\""}}, {}},
        {"one disk where the agent keeps history", 2, true, {{"disk0", "bsd=\"disk0\""}}, {"Disk Activity"}},
        {"an unknown platform: never history", 1, true, {{"disk0", "bsd=\"disk0\""}}, {}},
        {"two disks: the intermediate page", 2, false, {{"disk0", ""}, {"disk1", ""}}, {"Disk Activity"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connectWith(c.platform, activity(c.disks), c.history);
        tap(panel()->view());
        QStringList titles;
        for (VKViewController* page : interface.pushed)
            titles << page->title();
        EXPECT_EQ(titles, c.pages);
        // Only a history page marks the collector. The intermediate page for two disks leaves it
        // unselected.
        EXPECT_EQ(server->collectorForKey("diskactivity")->selected,
                  c.disks.size() == 1 && !c.pages.isEmpty());
    }
    // The statistic arrives without items: the panel is still made, but reports that it has
    // nothing to show.
    connectWith(7, "<stat type=\"diskactivity\" interval=\"0\"></stat>");
    ASSERT_NE(panel(), nullptr);
    EXPECT_FALSE(panel()->hasItems) << "no disks: the panel is not placed";
}

TEST_F(DiskActivityPanel, TileHeadersNameTheVolumesAndFollowThem) {
    // Volumes are joined to a disk through its partitions: disk0 lists disk0s2 and disk0s3, which
    // are the bsd names of Macintosh HD and Data. Disk9 has no bsd name and no partitions, so its
    // header is its n alone.
    connectWith(7, macVolumes + activity({{"disk0", "bsd=\"disk0\" n=\"Apple SSD\""},
                                          {"disk1", "bsd=\"disk1\""},
                                          {"disk9", "n=\"Spare\""}}));
    panel()->selectDetails();
    EXPECT_EQ(headers(), (QStringList{"Apple SSD - Macintosh HD, Data", "disk1 - Photos", "Spare"}));
    // A volume renamed while the page exists.
    reply(
        "<stat type=\"disks\" interval=\"0\"><item uuid=\"a\" n=\"Macintosh HD\" bsd=\"disk0s2\"/>"
        "<item uuid=\"c\" n=\"Photos\" bsd=\"disk1s1\"/><item uuid=\"d\" n=\"Music\" bsd=\"disk1s2\"/></stat>"
        "<stat type=\"diskinfo\" interval=\"0\" session=\"5\"><item key=\"disk0\" partitions=\"disk0s2\"/>"
        "<item key=\"disk1\" partitions=\"disk1s1,disk1s2\"/></stat>");
    // Data has gone from disk0 and Music has joined disk1; the existing tiles take the new texts
    // without the page being opened again.
    EXPECT_EQ(headers(), (QStringList{"Apple SSD - Macintosh HD", "disk1 - Photos, Music", "Spare"}));

    // A disk's history page takes its tile's header as its title and marks the disk.
    panel()->setCacheClearDelay(std::chrono::milliseconds(1));
    // Opens on top of the intermediate page, hence two pushed pages.
    tap(panel()->items()[1]->view());
    ASSERT_EQ(interface.pushed.size(), 2);
    EXPECT_EQ(interface.pushed[1]->title(), "disk1 - Photos, Music");
    StatCollector* collector = server->collectorForKey("diskactivity");
    EXPECT_TRUE(collector->selected);
    // The key is the one the reply gives as the item's uuid. The collector and the item are both
    // marked, and closing the page has to undo both.
    EXPECT_EQ(collector->selectionKey(), "disk1");
    EXPECT_TRUE(collector->findItem("disk1")->selected);
    HistoryGraph* history = panel()->histroyGraphItem()->graph()->graph();
    ASSERT_EQ(history->collectors().size(), 1u);
    // Leaves the history page by its back action, the way a user does, instead of calling the
    // panel directly.
    interface.pushed[1]->backAction().performAction();
    EXPECT_FALSE(collector->selected);
    EXPECT_TRUE(collector->selectionKey().isEmpty());
    EXPECT_FALSE(collector->findItem("disk1")->selected);
    // An arbitrary mark: its return to 0 shows that the delayed clearing took place after the page
    // was closed.
    history->setLatestSampleID(42);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return history->latestSampleID() == 0; }));
}

TEST_F(DiskActivityPanel, AHeaderNamesAtMostSixtyFourVolumesOfItsDisk) {
    std::string volumes = "<stat type=\"disks\" interval=\"0\">";
    std::string partitions;
    // A hundred volumes, each of them also listed as a partition of disk0, so that the limit and
    // not a missing match decides how many are named.
    for (int i = 1; i <= 100; ++i) {
        const std::string n = std::to_string(i);
        volumes += "<item uuid=\"v" + n + "\" n=\"V" + n + "\" bsd=\"disk0s" + n + "\"/>";
        partitions += (i > 1 ? "," : "") + std::string("disk0s") + n;
    }
    volumes +=
        "</stat><stat type=\"diskinfo\" interval=\"0\" session=\"4\"><item key=\"disk0\" partitions=\"" +
        partitions + "\"/></stat>";
    // The second disk is there because a single one would open its history instead of the page
    // with tiles.
    connectWith(7, volumes + activity({{"disk0", "bsd=\"disk0\""}, {"disk1", "bsd=\"disk1\""}}));
    panel()->selectDetails();
    const QString header = headers().first();
    ASSERT_TRUE(header.startsWith("disk0 - ")) << header.toStdString();
    // The prefix "disk0 - " is eight characters long; what follows is the list of names, cut at 64
    // of the 100.
    EXPECT_EQ(header.mid(8).split(", ").size(), 64);
}

TEST_F(DiskActivityPanel, ThePageOfThousandsOfDisksMakesTheTilesInSight) {
    std::vector<Disk> many;
    for (int i = 0; i < 2000; ++i)
        many.push_back({"d" + std::to_string(i), "bsd=\"disk" + std::to_string(i) + "\"", 5, double(i)});
    connectWith(7, macVolumes + activity(many), true);
    panel()->selectDetails();
    ASSERT_EQ(interface.pushed.size(), 1);
    auto* scroll = qobject_cast<StatInterfaceScrollView*>(interface.pushed[0]->view());
    ASSERT_NE(scroll, nullptr);
    scroll->resize(320, 480);
    scroll->show();
    // A reference to the panel's own list, so the checks after the later reply see the changed
    // tiles.
    const auto& tiles = panel()->items();
    ASSERT_EQ(tiles.size(), 2000u);
    // Two thousand disks in two columns are a thousand rows. The document has its full height
    // although few tiles have a view.
    EXPECT_EQ(scroll->widget()->height(), 1000 * 201);
    // Every disk has a tile object, but only those near the visible area have a view; this
    // collects the indexes of the ones that do.
    const auto tilesMade = [&] {
        return placesWithViews(tiles.size(), [&](size_t index) { return tiles[index]->view() != nullptr; });
    };
    // Rows of two in sight and a screen below: down to 960 points.
    EXPECT_EQ(tilesMade(), placesFromTo(0, 9));
    EXPECT_EQ(tiles[9]->view()->geometry(), QRect(160, 4 * 201, 155, 201));
    EXPECT_EQ(tiles[0]->header()->label(), "disk0 - Macintosh HD, Data");

    // Scrolled to the five hundredth row: from a screen above it to two below.
    scroll->verticalScrollBar()->setValue(500 * 201);
    // The range runs from 100500 - 480 = 100020 to 100500 + 960 = 101460. Divided by 201 that is
    // rows 497 to 504, so tiles 994 to 1009.
    EXPECT_EQ(tilesMade(), placesFromTo(994, 1009));
    EXPECT_EQ(tiles[1001]->view()->geometry(), QRect(160, 500 * 201, 155, 201));
    // Each disk reads as many bytes as its index, so the figure shows that the tile made late got
    // its own disk's values.
    EXPECT_EQ(tiles[1001]->object<StatInterfaceTextItem>("read")->value()->text(), formatRate(1001));
    EXPECT_EQ(tiles[1001]->header()->label(), "disk1001");
    tap(tiles[1001]->view());
    ASSERT_EQ(interface.pushed.size(), 2);
    EXPECT_EQ(interface.pushed[1]->title(), "disk1001");
    // Selection goes by the item's key, d1001, while the title shows the bsd name.
    EXPECT_EQ(server->collectorForKey("diskactivity")->selectionKey(), "d1001");

    // The first half goes: the rows in sight are those of the second half, five hundred rows up.
    reply(activity(std::vector<Disk>(many.begin() + 1000, many.end()), 6));
    ASSERT_EQ(tiles.size(), 1000u);
    EXPECT_EQ(scroll->widget()->height(), 500 * 201);
    scroll->verticalScrollBar()->setValue(0);
    EXPECT_EQ(tilesMade(), placesFromTo(0, 9));
    // The disk that was tile 1001 is now tile 1, and its view stands in the first row.
    EXPECT_EQ(tiles[1]->key, "d1001");
    EXPECT_EQ(tiles[1]->view()->geometry(), QRect(160, 0, 155, 201));
}

TEST_F(DiskActivityPanel, TheLargeModeShowsTheLiveGraph) {
    connectWith(7, activity({{"disk0", "bsd=\"disk0\"", 5, 100}}));
    auto* graph = panel()->object<StatInterfaceGraphItem>("graph");
    // The graph and its collector exist in the small mode too; it merely has no parent there and
    // so is not part of the panel's view.
    EXPECT_EQ(graph->graph()->collectors().size(), 1u);
    EXPECT_FALSE(panel()->resizable);
    EXPECT_EQ(graph->parentWidget(), nullptr);
    panel()->setMode(2);
    EXPECT_TRUE(panel()->resizable);
    EXPECT_EQ(panel()->view()->height(), 250);
    EXPECT_EQ(graph->parentWidget(), panel()->view());
    // Inset by 15 at either side, 34 below the top, with 48 points left at the bottom for the
    // rows: 250 - 34 - 48 = 168 high.
    EXPECT_EQ(graph->geometry(), QRect(15, 34, panel()->view()->width() - 30, 250 - 34 - 48));
    // Going back has to undo the large mode completely: the fixed size returns and the graph is
    // taken out of the view again.
    panel()->setMode(1);
    EXPECT_FALSE(panel()->resizable);
    EXPECT_EQ(panel()->view()->size(), QSize(320, 79));
    EXPECT_EQ(graph->parentWidget(), nullptr);
    // The rows keep their places at the bottom.
    EXPECT_EQ(panel()->object<QWidget>("readiops")->geometry().bottom(), 79 - 13 - 1);
}

} // namespace
