// The disks panel: its rows and what they open (details with eight volumes or fewer, the disk list with
// nine or more), the texts of rows, cards and details, the health marks, the history pages and what
// happens as volumes come and go.
#include "panels/StatInterfaceDisks.h"

#include "MadeViews.h"
#include "ServerFixture.h"
#include "TestSupport.h"
#include "collectors/DiskActivityStatCollector.h"
#include "collectors/DisksStatCollector.h"
#include "graphs/BarGraph.h"
#include "graphs/DiskSizesBarGraph.h"
#include "graphs/RoundProgressBar.h"
#include "kit/ImageView.h"
#include "kit/NSLabel.h"
#include "kit/ValueFormat.h"
#include "panels/PanelKit.h"
#include "panels/StatInterfaceBarGraphItem.h"
#include "panels/StatInterfaceDiskGroup.h"
#include "panels/StatInterfaceDriveItem.h"
#include "panels/StatInterfaceGridView.h"
#include "panels/StatInterfaceLegendTextItem.h"
#include "panels/StatInterfaceScrollView.h"
#include "panels/StatInterfaceTextItem.h"

#include <QScrollBar>

namespace {

// One disk item as volumes() writes it. The strings go into the XML untouched, so a test that
// wants a special character in a name must escape it itself.
struct Volume {
    // Becomes the uuid, and is the key by which tile() and selectDetails() find the volume
    // afterwards.
    std::string key;
    std::string name;
    // Further attributes of the item, pasted between the name and the sample count. They must be
    // complete name and value pairs with their own quotes.
    std::string attributes = "";
    // Used bytes of a 1000-byte volume.
    double used = 500;
};

// Gives six decimals, so 250 is sent as 250.000000 and the parser under test has to read
// fractions.
std::string number(double value) {
    std::string text = std::to_string(value);
    return text;
}

// A live reply of the volumes with one sample each.
std::string volumes(const std::vector<Volume>& list, int id = 5) {
    // Free space and percentage follow from the used bytes: 250 used gives f 750, s 1000 and p 25.
    // The id stands on both the reply and its samples, and tests that send a second reply pass a
    // higher one so that its figures are the newest.
    std::string items;
    for (const Volume& volume : list) {
        items += "<item uuid=\"" + volume.key + "\" n=\"" + volume.name + "\" " + volume.attributes +
                 " samples=\"1\"><s id=\"" + std::to_string(id) + "\" u=\"" + number(volume.used) +
                 "\" f=\"" + number(1000 - volume.used) + "\" s=\"1000\" p=\"" + number(volume.used / 10) +
                 "\"/></item>";
    }
    return "<stat type=\"disks\" interval=\"0\" id=\"" + std::to_string(id) + "\">" + items + "</stat>";
}

// Makes volumes v1 to v(count), each with a disk and bsd name of its own. The numbers aren't
// padded, so from ten volumes on the name order differs from the number order: Volume 10 comes
// before Volume 2.
std::vector<Volume> numbered(int count) {
    std::vector<Volume> list;
    for (int index = 1; index <= count; ++index) {
        const std::string n = std::to_string(index);
        list.push_back({"v" + n, "Volume " + n, "bsd=\"disk" + n + "s1\""});
    }
    return list;
}

// Connects a server with hand-written statistics and reads back what the panel placed. The helpers
// ask the server, panel and tiles anew on each call, because some tests replace the server halfway
// and replies can remove tiles.
class DisksPanel : public ServerFixture {
protected:
    // Null if the server has no such interface or it is of another class, which the first test
    // asserts against before it goes on.
    StatInterfaceDisks* panel() {
        return qobject_cast<StatInterfaceDisks*>(server->interfaceWithKey("disks"));
    }

    // The protocol version is set before the statistics are delivered, so it is already in force
    // when the panel is built from them. Selecting the server and forcing an update then fill the
    // rows at once, without waiting for a timer.
    void connectWith(qint64 platform, const std::string& statistics, qint64 protocol = 3) {
        server->serverProtocolVersion = protocol;
        connectAs(platform, statistics);
        server->didSelect();
        server->forceInterfaceUpdate();
        server->viewController()->view()->show();
    }
    // The rows the tile shows, left to right and top to bottom.
    QStringList rowNames() {
        // Starts from all the volumes in sorted order, keeps those whose row sits directly on the
        // tile, and orders them by position. The names are thus checked as laid out, not as the
        // panel lists them.
        std::vector<StatInterfaceDriveItem*> tiles = panel()->sortedPartitions();
        std::vector<StatInterfaceDriveItem*> shown;
        for (StatInterfaceDriveItem* tile : tiles) {
            // A volume may have no row at all, or a row that was made earlier and has since left
            // the tile. Both must be passed over, and the null check has to come first.
            if (tile->view() && tile->view()->parentWidget() == panel()->view())
                shown.push_back(tile);
        }
        // The pair compares y before x: a row at (15, 49) comes before (327, 49), and both come
        // before (15, 64).
        std::sort(shown.begin(), shown.end(), [](auto* a, auto* b) {
            return std::pair(a->view()->y(), a->view()->x()) < std::pair(b->view()->y(), b->view()->x());
        });
        QStringList names;
        for (StatInterfaceDriveItem* tile : shown)
            names << tile->object<NSLabel>("name")->text();
        return names;
    }
    // Null once the volume has gone, so a test that needs its labels later must fetch them
    // beforehand.
    StatInterfaceDriveItem* tile(const QString& key) { return panel()->partitionItemWithKey(key); }
    // The widget inside the scroll view of a pushed page. The page must exist and its view must be
    // a scroll view, as neither is checked here.
    QWidget* pushedDocument(int index) {
        return qobject_cast<StatInterfaceScrollView*>(interface.pushed.at(index)->view())->widget();
    }
    // Only direct children count as sections; labels and graphs nested inside them would spoil the
    // number. Sorting by y makes the first entry the topmost section, whatever order they were
    // created in.
    QList<QWidget*> sectionsOf(QWidget* document) {
        QList<QWidget*> sections = document->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        std::sort(sections.begin(), sections.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
        return sections;
    }
    // Lifts the block on history taps before each tap, so a test can tap several times in a row
    // without waiting.
    void tap(StatsSectionsBackground* view) {
        server->unblockHistoryTaps();
        // Runs the view's action directly, with no mouse event, so the view needs neither focus
        // nor a place on the screen.
        view->tapaction().performAction();
    }
};

// Walks over the limit of eight and back: 8 volumes, then 9, then 3. The same rows must change
// what they open each time.
TEST_F(DisksPanel, EightVolumesOpenTheirOwnPagesAndNineOpenTheList) {
    connectWith(7, volumes(numbered(8)));
    ASSERT_NE(panel(), nullptr);
    EXPECT_TRUE(panel()->hasItems);
    // At 644 wide, margins of 15 and a gap of 10 leave 604 points, or 302 for each of the two
    // columns. The right column therefore starts at 15 + 302 + 10 = 327.
    panel()->view()->resize(644, panel()->view()->height());
    EXPECT_EQ(rowNames(), (QStringList{"Volume 1", "Volume 2", "Volume 3", "Volume 4", "Volume 5", "Volume 6",
                                       "Volume 7", "Volume 8"}));
    // Four rows of two, 15 high from 34, then 15 below.
    EXPECT_EQ(panel()->view()->height(), 34 + 4 * 15 + 15);
    // The third volume opens the second row, at 34 + 15 = 49.
    EXPECT_EQ(tile("v3")->view()->geometry(), QRect(15, 49, 302, 15));
    EXPECT_EQ(tile("v4")->view()->geometry(), QRect(327, 49, 302, 15));
    // The bar takes the last 70 points of the row, from 302 - 70 = 232, and the name ends 10
    // points before it, at 222.
    EXPECT_EQ(tile("v4")->object<QWidget>("graph")->geometry(), QRect(232, 2, 70, 10));
    EXPECT_EQ(tile("v4")->object<QWidget>("name")->geometry(), QRect(0, 0, 222, 15));
    tap(tile("v6")->view());
    ASSERT_EQ(interface.pushed.size(), 1);
    EXPECT_EQ(interface.pushed[0]->title(), "Volume 6");

    // A ninth volume (sorted last, "/" first): every row now opens the list of all nine.
    std::vector<Volume> nine = numbered(9);
    // Index 8 is Volume 9. As the boot volume it sorts first and pushes Volume 8 to ninth place,
    // so the row that drops out is not that of the newcomer.
    nine[8].attributes += " boot=\"1\"";
    reply(volumes(nine, 6));
    EXPECT_EQ(rowNames().size(), 8);
    EXPECT_EQ(rowNames().first(), "Volume 9");
    EXPECT_EQ(rowNames().last(), "Volume 7");
    EXPECT_EQ(tile("v8")->view()->parentWidget(), nullptr) << "the ninth row is not shown";
    // Volume 1 opened its own page while there were eight volumes; now the same row must lead to
    // the list.
    tap(tile("v1")->view());
    ASSERT_EQ(interface.pushed.size(), 2);
    EXPECT_EQ(interface.pushed[1]->title(), "Disks");
    auto* grid = qobject_cast<StatInterfaceGridView*>(pushedDocument(1));
    ASSERT_NE(grid, nullptr);
    // The list has no limit of eight: the volume without a row has a card here too.
    EXPECT_EQ(grid->findChildren<StatsSectionsBackground*>(QString(), Qt::FindDirectChildrenOnly).size(), 9);
    // A card opens its own volume's page even though the rows now open the list, so the ninth
    // volume can still be reached.
    tap(tile("v8")->object<StatsSectionsBackground>("int-view"));
    ASSERT_EQ(interface.pushed.size(), 3);
    EXPECT_EQ(interface.pushed[2]->title(), "Volume 8");

    // Back to three volumes: two rows, the fourth place blank; the list shows three cards.
    reply(volumes(numbered(3), 7));
    EXPECT_EQ(rowNames(), (QStringList{"Volume 1", "Volume 2", "Volume 3"}));
    // Three volumes take two rows, as the last one is rounded up: 34 + 30 + 15 = 79.
    EXPECT_EQ(panel()->view()->height(), 34 + 2 * 15 + 15);
    EXPECT_EQ(panel()->view()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(),
              1 + 3 + 1)
        << "header, rows and one blank, with no blank left over from before";
    // Below nine volumes again, the row goes back to opening its own page.
    tap(tile("v1")->view());
    EXPECT_EQ(interface.pushed.last()->title(), "Volume 1");
}

TEST_F(DisksPanel, RowNamesBarsAndCards) {
    // Five volumes that each test one rule of naming or sorting: boot first in spite of its z,
    // then by name without regard to case, so alpha stands before Backup. With a label, the name
    // follows in brackets and loses its trailing backslash; without one the backslash stays. The
    // last name is escaped three times over: reading the XML takes off one layer, the panel
    // another, and one is left to show.
    connectWith(7, volumes({{"a", "alpha", "bsd=\"disk1s1\"", 250},
                            {"b", "Beta\\", "bsd=\"disk2s1\" label=\"Backup\"", 0},
                            {"c", "Gamma\\", "bsd=\"disk3s1\"", 1000},
                            {"boot", "zeta", "bsd=\"disk0s2\" boot=\"1\"", 620},
                            {"amp", "R&amp;amp;amp;D", "bsd=\"disk4s1\"", 500}}));
    EXPECT_EQ(rowNames(), (QStringList{"zeta", "alpha", "Backup (Beta)", "Gamma\\", "R&amp;D"}))
        << "a name that holds an entity keeps it: the agent's escaping is undone once";
    // The bar's percentage is a fraction from 0 to 1, not a number up to 100: 250 of 1000 bytes
    // gives 0.25. Volumes a, b and c cover a part, empty and full.
    const auto fraction = [&](const char* key) {
        return qobject_cast<BarGraph*>(tile(key)->object<StatInterfaceBarGraphItem>("graph")->graph())
            ->percentage;
    };
    EXPECT_DOUBLE_EQ(fraction("a"), 0.25);
    EXPECT_DOUBLE_EQ(fraction("b"), 0);
    EXPECT_DOUBLE_EQ(fraction("c"), 1);

    // Called directly because, with only five volumes, a tap on a row would open a details page
    // and the cards would not be shown.
    panel()->selectDiskList();
    StatInterfaceDriveItem* boot = tile("boot");
    // With 620 of 1000 bytes used, the card shows 62%, the remaining 380 as free, and a ring
    // filled to 0.62.
    EXPECT_EQ(boot->object<NSLabel>("int-pct")->text(), "62%");
    EXPECT_EQ(boot->object<NSLabel>("int-free")->text(), formatSizeDecimal(380) + " free");
    EXPECT_DOUBLE_EQ(boot->object<RoundProgressBar>("int-graph")->percentage, 0.62);
    EXPECT_EQ(tile("b")->object<StatInterfaceHeaderView>("int-header")->label(), "Backup (Beta)");
    EXPECT_EQ(boot->object<StatsSectionsBackground>("int-view")->size(), QSize(200, 220));
}

// A server may have thousands of volumes: rows are made only for those the tile shows, and a volume
// whose row is made later shows its name, figures and health as if it had always had one.
TEST_F(DisksPanel, RowsAreMadeOnlyForTheVolumesShown) {
    std::vector<Volume> many = numbered(40);
    connectWith(7, volumes(many));
    // Counts each row that exists, whether or not it is on the tile at the moment. That is how it
    // can differ from the number of names shown.
    const auto rowsMade = [&] {
        const std::vector<StatInterfaceDriveItem*> tiles = panel()->sortedPartitions();
        return std::count_if(tiles.begin(), tiles.end(), [](auto* tile) { return tile->view() != nullptr; });
    };
    // The names sort as text, so Volume 10 to Volume 16 come right after Volume 1, and Volume 2
    // isn't among the first eight.
    EXPECT_EQ(rowNames(), (QStringList{"Volume 1", "Volume 10", "Volume 11", "Volume 12", "Volume 13",
                                       "Volume 14", "Volume 15", "Volume 16"}));
    EXPECT_EQ(rowsMade(), 8);

    // A volume that sorts first comes: its row is made and filled; the last row leaves the tile.
    many.push_back({"boot", "zeta", "bsd=\"disk0s2\" boot=\"1\"", 620});
    reply(volumes(many, 6));
    EXPECT_EQ(rowNames(), (QStringList{"zeta", "Volume 1", "Volume 10", "Volume 11", "Volume 12", "Volume 13",
                                       "Volume 14", "Volume 15"}));
    EXPECT_DOUBLE_EQ(
        qobject_cast<BarGraph*>(tile("boot")->object<StatInterfaceBarGraphItem>("graph")->graph())
            ->percentage,
        0.62);
    // Eight rows from before and one for the newcomer: the row of Volume 16 has left the tile but
    // is kept.
    EXPECT_EQ(rowsMade(), 9);

    // The list shows a card for every volume, named and filled though it never had a row.
    tap(tile("v1")->view());
    auto* grid = qobject_cast<StatInterfaceGridView*>(pushedDocument(0));
    ASSERT_NE(grid, nullptr);
    // The forty numbered volumes and the boot volume.
    EXPECT_EQ(grid->findChildren<StatsSectionsBackground*>(QString(), Qt::FindDirectChildrenOnly).size(), 41);
    // The card is made apart from the row: opening the list must not create rows for volumes the
    // tile doesn't show.
    EXPECT_EQ(tile("v40")->view(), nullptr);
    EXPECT_EQ(tile("v40")->object<StatInterfaceHeaderView>("int-header")->label(), "Volume 40");
    EXPECT_EQ(tile("v40")->object<NSLabel>("int-pct")->text(), "50%");
    tap(tile("v40")->object<StatsSectionsBackground>("int-view"));
    ASSERT_EQ(interface.pushed.size(), 2);
    EXPECT_EQ(interface.pushed[1]->title(), "Volume 40");

    // One reply takes the first volumes away and tells, in other statistics, of the failing drive under
    // the last: its row, made now, carries the mark.
    const std::vector<Volume> last(many.begin() + 32, many.begin() + 40);
    // Indexes 32 to 39 are Volume 33 to Volume 40; the boot volume at index 40 is left out too.
    // The mark has to travel from the drive disk40 in the smart statistic, through the partition
    // that diskinfo lists for it, to the volume on disk40s1, whose row is only made during this
    // same reply.
    reply(volumes(last, 7) +
          "<stat type=\"diskinfo\" interval=\"0\" session=\"3\"><item key=\"disk40\" "
          "partitions=\"disk40s1\"/></stat><stat type=\"smart\" interval=\"0\"><item uuid=\"S40\" "
          "bsd=\"disk40\" status=\"0\"/></stat>");
    EXPECT_EQ(rowNames(), (QStringList{"Volume 33", "Volume 34", "Volume 35", "Volume 36", "Volume 37",
                                       "Volume 38", "Volume 39", "Volume 40"}));
    // Asks whether the mark would show if its row did, so the answer doesn't depend on the window
    // being on the screen.
    EXPECT_TRUE(tile("v40")->object<ImageView>("status")->isVisibleTo(tile("v40")->view()));
    EXPECT_EQ(tile("v40")->lastStatus, StatInterfaceDriveItem::StatusFailure);
    // The neighbouring volume, whose drive isn't reported, must stay unmarked.
    EXPECT_FALSE(tile("v39")->object<ImageView>("status")->isVisibleTo(tile("v39")->view()));
    // Eight volumes are left, so the row opens its own page again and no longer the list.
    tap(tile("v40")->view());
    EXPECT_EQ(interface.pushed.last()->title(), "Volume 40");
}

TEST_F(DisksPanel, TheDiskListOfThousandsOfVolumesMakesTheCardsInSight) {
    std::vector<Volume> many;
    // Four padded digits make the name order equal the number order, so place n in the sorted list
    // is volume n. The used bytes repeat every hundred volumes: number 9 has 90 of 1000, or 9%,
    // and number 1001 has 10, or 1%.
    for (int i = 0; i < 2000; ++i) {
        const std::string n = QString::asprintf("%04d", i).toStdString();
        many.push_back({"v" + n, "Volume " + n, "bsd=\"disk" + n + "s1\"", double(i % 100 * 10)});
    }
    connectWith(7, volumes(many));
    tap(tile("v0000")->view());
    ASSERT_EQ(interface.pushed.size(), 1);
    auto* scroll = qobject_cast<StatInterfaceScrollView*>(interface.pushed[0]->view());
    ASSERT_NE(scroll, nullptr);
    // The size decides which cards are made: 430 wide gives two columns, and 480 high is the
    // screen that the ranges below are counted in.
    scroll->resize(430, 480);
    scroll->show();
    auto* grid = qobject_cast<StatInterfaceGridView*>(scroll->widget());
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->lastColumns(), 2);
    // Rows of two cards 220 high between margins of 5.
    EXPECT_EQ(grid->height(), 5 + 1000 * 220 + 5);
    // The places, in sorted order, of the volumes whose card has been built, to be compared with a
    // range from placesFromTo.
    const auto cardsMade = [&] {
        const std::vector<StatInterfaceDriveItem*> tiles = panel()->sortedPartitions();
        return placesWithViews(tiles.size(), [&](size_t place) { return tiles[place]->isBuilt("int-view"); });
    };
    const auto card = [&](const QString& key) {
        return tile(key)->object<StatsSectionsBackground>("int-view");
    };
    // In sight and a screen below: down to 960 points.
    EXPECT_EQ(cardsMade(), placesFromTo(0, 9));
    // Place 9 is the right-hand card of row 4. It ends 5 points before the grid's right edge,
    // hence 200 + 5 from the width.
    EXPECT_EQ(card("v0009")->geometry(), QRect(grid->width() - 205, 5 + 4 * 220, 200, 220));
    EXPECT_EQ(card("v0009")->parentWidget(), grid);
    EXPECT_EQ(tile("v0009")->object<NSLabel>("int-pct")->text(), "9%");

    // Scrolled to the five hundredth row: from a screen above it to two below.
    scroll->verticalScrollBar()->setValue(5 + 500 * 220);
    // A screen up is 109525, inside row 497, whose first place is 994. Two screens down is 110965,
    // inside row 504, whose last place is 1009.
    EXPECT_EQ(cardsMade(), placesFromTo(994, 1009));
    EXPECT_EQ(card("v1001")->geometry(), QRect(grid->width() - 205, 5 + 500 * 220, 200, 220));
    EXPECT_EQ(tile("v1001")->object<StatInterfaceHeaderView>("int-header")->label(), "Volume 1001");
    EXPECT_EQ(tile("v1001")->object<NSLabel>("int-pct")->text(), "1%");
    // A card made only on scrolling must open the right volume, just like those made at the start.
    tap(card("v1001"));
    ASSERT_EQ(interface.pushed.size(), 2);
    EXPECT_EQ(interface.pushed[1]->title(), "Volume 1001");

    // The first half goes: the cards in sight are those of the second half, five hundred rows up.
    reply(volumes(std::vector<Volume>(many.begin() + 1000, many.end()), 6));
    // One thousand volumes are left, in five hundred rows.
    EXPECT_EQ(grid->height(), 5 + 500 * 220 + 5);
    // Back to the top, where the places are the same as at the start but now belong to volumes
    // 1000 to 1009.
    scroll->verticalScrollBar()->setValue(0);
    EXPECT_EQ(cardsMade(), placesFromTo(0, 9));
    // Volume 1001 is now at place 1, so the card that was in row 500 has to move to the right of
    // the first row.
    EXPECT_EQ(card("v1001")->geometry(), QRect(grid->width() - 205, 5, 200, 220));
    // Cards that are out of reach must leave the grid, or each scroll would add to the widgets it
    // holds.
    EXPECT_EQ(grid->findChildren<StatsSectionsBackground*>(QString(), Qt::FindDirectChildrenOnly).size(), 10);
}

// Two ways to have no figures: no sample at all, and a sample whose total is 0, where the used
// share would be a division of zero by zero. Both must read as 0% on the card and zero bytes on
// the details page.
TEST_F(DisksPanel, AVolumeWithoutSamplesOrSizeShowsZeroes) {
    connectWith(7, "<stat type=\"disks\" interval=\"0\"><item uuid=\"new\" n=\"Fresh\" bsd=\"disk1s1\"/>"
                   "<item uuid=\"zero\" n=\"Empty\" bsd=\"disk2s1\" samples=\"1\">"
                   "<s id=\"5\" u=\"0\" f=\"0\" s=\"0\" p=\"0\"/></item></stat>");
    panel()->selectDiskList();
    // The trace names the volume, as both fail on the same lines.
    for (const char* key : {"new", "zero"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(tile(key)->object<NSLabel>("int-pct")->text(), "0%");
        EXPECT_EQ(tile(key)->object<NSLabel>("int-free")->text(), formatSizeDecimal(0) + " free");
        panel()->selectDetails(key);
        EXPECT_EQ(tile(key)->object<StatInterfaceLegendTextItem>("det-used")->value()->text(),
                  formatSizeDecimal(0));
    }
}

TEST_F(DisksPanel, DetailsSectionsByVolumeKindPlatformAndProtocol) {
    // One kind of volume and server, with the number of sections its details page should have,
    // whether process rows are made, and whether the space section can be tapped.
    struct Case {
        const char* name;
        qint64 platform;
        qint64 protocol;
        std::string volumeAttributes;
        bool activity;
        int sections;
        bool processes;
        bool tappable;
    };
    // Begins with a space because it is joined directly to the bsd attribute.
    const std::string sizes = " sizes=\"1\" s-app=\"100\" s-audio=\"300\" s-backup=\"0\" s-movies=\"50\" "
                              "s-other=\"200\" s-photos=\"10\"";
    // The full page has four sections: space, sizes, activity and processes. Each later case takes
    // some away, so the fifth, with neither sizes nor activity, keeps space and processes and
    // expects 2. The network volume sends sizes as well, yet must not get that section.
    const std::vector<Case> cases{
        {"a Mac volume with sizes, activity and processes", 7, 3, sizes, true, 4, true, true},
        {"without sizes", 7, 3, "", true, 3, true, true},
        {"an older agent has no process list", 7, 2, sizes, true, 3, false, true},
        {"Linux has no process list", 2, 3, sizes, true, 3, false, true},
        {"no disk activity collector", 7, 3, "", false, 2, true, true},
        {"a network volume: no sizes, nothing to tap", 7, 3, " type=\"2\"" + sizes, true, 3, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new server, since platform and protocol belong to the connection. The
        // pushed pages are cleared with it so that index 0 is this case's page.
        server = makeServer(manualSettings());
        interface.pushed.clear();
        // The collector exists as soon as the statistic is in the reply; the item needs no samples
        // for its section to appear.
        const std::string activity = "<stat type=\"diskactivity\" interval=\"0\"><item uuid=\"disk1\" "
                                     "bsd=\"disk1\"/></stat>";
        connectWith(c.platform,
                    volumes({{"v", "Data", "bsd=\"disk1s1\"" + c.volumeAttributes}}) +
                        (c.activity ? activity : ""),
                    c.protocol);
        panel()->selectDetails("v");
        ASSERT_EQ(interface.pushed.size(), 1);
        const QList<QWidget*> sections = sectionsOf(pushedDocument(0));
        EXPECT_EQ(sections.size(), c.sections);
        // Ten rows are made up front, although no processes have been reported yet.
        EXPECT_EQ(panel()->processItemsRead().size(), c.processes ? 10 : 0);
        auto* space = tile("v")->object<StatsSectionsBackground>("det-view-space");
        // The space section must be the topmost in each case.
        ASSERT_EQ(sections.first(), space);
        EXPECT_EQ(!space->tapaction().isNull(), c.tappable);
    }
}

TEST_F(DisksPanel, DetailsFiguresSizesAndTopProcesses) {
    // The activity of disk1 reaches the volume through the partition list in diskinfo. The figures
    // of disk7, which holds no partition of this volume, must not be added. The sizes by kind are
    // given in their own attributes and are not tied to the 250 used bytes.
    connectWith(7,
                volumes({{"v", "Data",
                          "bsd=\"disk1s1\" sizes=\"1\" s-app=\"100000\" s-audio=\"300000\" s-backup=\"0\" "
                          "s-movies=\"50000\" s-other=\"200000\" s-photos=\"10000\"",
                          250}}) +
                    "<stat type=\"diskinfo\" interval=\"0\" session=\"3\"><item key=\"disk1\" "
                    "partitions=\"disk1s1\"/></stat>" +
                    "<stat type=\"diskactivity\" interval=\"0\" id=\"9\"><item uuid=\"disk1\" bsd=\"disk1\" "
                    "samples=\"1\"><s id=\"9\" r=\"2048\" w=\"1048576\" rIOPS=\"1500\" wIOPS=\"2\"/></item>"
                    "<item uuid=\"disk7\" bsd=\"disk7\" samples=\"1\"><s id=\"9\" r=\"99\"/></item></stat>"
                    "<stat type=\"processes\" interval=\"0\"></stat>");
    panel()->selectDetails("v");
    StatInterfaceDriveItem* data = tile("v");
    const auto value = [&](const char* key) {
        return data->object<StatInterfaceLegendTextItem>(key)->value()->text();
    };
    EXPECT_EQ(value("det-used"), formatSizeDecimal(250));
    EXPECT_EQ(value("det-free"), formatSizeDecimal(750));
    EXPECT_EQ(value("det-activity-read"), formatRate(2048));
    EXPECT_EQ(value("det-activity-write"), formatRate(1048576));
    EXPECT_EQ(value("det-activity-readiops"), formatGroupedNumber(1500));
    // Largest first: Audio, Other, Apps, Movies, Photos, Backups.
    const QStringList order{"Audio", "Other", "Apps", "Movies", "Photos", "Backups"};
    // The row keys count from 1, hence index + 1. Backups has 0 bytes but still takes the sixth
    // row.
    for (int index = 0; index < 6; ++index) {
        auto* row = data->object<StatInterfaceLegendTextItem>(QString("det-sizes-%1").arg(index + 1));
        EXPECT_EQ(row->label()->text(), order[index]);
    }
    EXPECT_EQ(value("det-sizes-1"), formatSizeDecimal(300000));
    auto* bar =
        qobject_cast<DiskSizesBarGraph*>(data->object<StatInterfaceBarGraphItem>("det-sizes-graph")->graph());
    // The bar must get its values in the same order as the rows, or its parts would not match
    // their labels.
    EXPECT_EQ(bar->data, (std::vector<double>{300000, 200000, 100000, 50000, 10000, 0}));

    // A disk the newest reply left out adds nothing.
    reply("<stat type=\"diskactivity\" interval=\"0\" id=\"10\" partial=\"1\"><item uuid=\"disk7\" "
          "samples=\"1\"><s id=\"10\" r=\"5\"/></item></stat>");
    // The last sample of disk1 has id 9 and the statistic is now at 10, so its old 2048 must not
    // linger as the current rate.
    EXPECT_EQ(value("det-activity-read"), formatRate(0));

    // The two lists rank the same processes separately. By reads the order is reader 5000, mid
    // 100, quiet 10; by writes it is quiet 900, mid 50, reader 1.
    reply("<stat type=\"processes\" interval=\"0\"><item key=\"1\" name=\"quiet\" r=\"10\" w=\"900\"/>"
          "<item key=\"2\" name=\"reader\" r=\"5000\" w=\"1\"/><item key=\"3\" name=\"mid\" r=\"100\" "
          "w=\"50\"/></stat>");
    const QList<StatInterfaceTextItem*>& reads = panel()->processItemsRead();
    const QList<StatInterfaceTextItem*>& writes = panel()->processItemsWrite();
    EXPECT_EQ(reads[0]->label()->text(), "reader");
    EXPECT_EQ(reads[1]->label()->text(), "mid");
    EXPECT_EQ(reads[0]->value()->attributedText().string(), formatRateAttributed(5000).string());
    EXPECT_EQ(writes[0]->label()->text(), "quiet");
    // Three processes fill three of the ten rows; the rest stay blank.
    EXPECT_EQ(reads[3]->label()->text(), "");
    // The panel marks the processes collector with its own key while the page is open, and must
    // take the mark off when the page closes.
    EXPECT_EQ(server->collectorForKey("processes")->selectionKey(), "disks");
    interface.pushed.first()->backAction().performAction();
    EXPECT_TRUE(server->collectorForKey("processes")->selectionKey().isEmpty());
}

TEST_F(DisksPanel, HealthMarksFromDrivesAndRaidSets) {
    // The two volumes are matched in different ways: Data through the drive that diskinfo lists
    // for its partition, Set directly, because its bsd name is that of the RAID set.
    const std::string disks = volumes({{"v", "Data", "bsd=\"disk1s1\""}, {"r", "Set", "bsd=\"disk5\""}}) +
                              "<stat type=\"diskinfo\" interval=\"0\" session=\"3\"><item key=\"disk1\" "
                              "partitions=\"disk1s1\"/></stat>";
    // Builds the drive and RAID statistics together. The member disk stays Online throughout, so
    // any mark on the set comes from the set's own status.
    const auto health = [](const char* drive, const char* raid) {
        return std::string("<stat type=\"smart\" interval=\"0\"><item uuid=\"S1\" bsd=\"disk1\" status=\"") +
               drive +
               "\"/></stat><stat type=\"raid\" interval=\"0\"><item key=\"R\" bsd=\"disk5\" status=\"" +
               raid + "\"><a key=\"m\" bsd=\"disk6\" status=\"Online\"/></item></stat>";
    };
    connectWith(7, disks + health("1", "Online"));
    // Gives the status only while the image is shown and 0 when it is hidden, so one comparison
    // covers both the mark and its kind.
    const auto mark = [&](const char* key) {
        auto* image = tile(key)->object<ImageView>("status");
        return image->isVisibleTo(tile(key)->view()) ? tile(key)->lastStatus : 0;
    };
    EXPECT_EQ(mark("v"), 0);
    EXPECT_EQ(mark("r"), 0);
    EXPECT_EQ(tile("v")->object<QWidget>("name")->x(), 0);
    // Only the health statistics are sent again; the volumes and the partition list stay as they
    // were, and the rows must still change.
    reply(health("0", "Degraded"));
    EXPECT_EQ(mark("v"), StatInterfaceDriveItem::StatusFailure);
    EXPECT_EQ(mark("r"), StatInterfaceDriveItem::StatusWarning);
    // The name moves 13 points to the right to make room for the mark, and goes back to 0 when the
    // drive recovers.
    EXPECT_EQ(tile("v")->object<QWidget>("name")->x(), 13);
    // The two change in opposite directions in one reply, so a mark set for one volume can't carry
    // over to the other.
    reply(health("1", "Failed"));
    EXPECT_EQ(mark("v"), 0);
    EXPECT_EQ(mark("r"), StatInterfaceDriveItem::StatusFailure);
    EXPECT_EQ(tile("v")->object<QWidget>("name")->x(), 0);
}

TEST_F(DisksPanel, HistoryPagesMarkTheirCollectorsAndFollowThePlatform) {
    struct Case {
        qint64 platform;
        bool historySupport;
        bool offered;
    };
    // Platforms 7 and 5 offer history without the server's flag, platform 2 only with it, and
    // platform 1 not even then.
    const std::vector<Case> cases{
        {7, false, true}, {5, false, true}, {2, false, false}, {2, true, true}, {1, true, false}};
    // The same partition is listed under two disks, so the activity of one volume comes from both.
    const std::string statistics =
        volumes({{"v", "Data", "bsd=\"disk1s1\""}}) +
        "<stat type=\"diskinfo\" interval=\"0\" session=\"3\"><item key=\"disk1\" partitions=\"disk1s1\"/>"
        "<item key=\"disk2\" partitions=\"disk1s1\"/></stat>"
        "<stat type=\"diskactivity\" interval=\"0\"><item uuid=\"disk1\" bsd=\"disk1\"/>"
        "<item uuid=\"disk2\" bsd=\"disk2\"/></stat>";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platform);
        server = makeServer(manualSettings());
        server->setHistorySupport(c.historySupport);
        interface.pushed.clear();
        connectWith(c.platform, statistics);
        panel()->setCacheClearDelay(std::chrono::milliseconds(1));
        panel()->selectDetails("v");
        // Both taps are made from the details page without going back, so the pages pile up:
        // details, space history, activity history. Where no history is offered, the taps push
        // nothing and only the first page is there.
        tap(tile("v")->object<StatsSectionsBackground>("det-view-space"));
        tap(tile("v")->object<StatsSectionsBackground>("det-activity-view"));
        ASSERT_EQ(interface.pushed.size(), c.offered ? 3 : 1);
        StatCollector* disks = server->collectorForKey("disks");
        StatCollector* activity = server->collectorForKey("diskactivity");
        EXPECT_EQ(disks->selected, c.offered);
        EXPECT_EQ(activity->selected, c.offered);
        // The checks below index pages that exist only where history is offered.
        if (!c.offered)
            continue;
        EXPECT_EQ(interface.pushed[1]->title(), "Data");
        EXPECT_EQ(interface.pushed[2]->title(), "Disk Activity");
        EXPECT_EQ(disks->selectionKey(), "v");
        // The space history selects the one volume, while the activity history joins the keys of
        // both disks with a comma.
        EXPECT_EQ(activity->selectionKey(), "disk1,disk2");
        EXPECT_TRUE(activity->findItem("disk2")->selected);
        EXPECT_EQ(panel()->histroyGraphItemSpace()->graph()->graph()->collectors().size(), 1u);
        // Closes the newest page first, as a user would. Both the collectors and their items must
        // then be deselected.
        interface.pushed[2]->backAction().performAction();
        interface.pushed[1]->backAction().performAction();
        EXPECT_FALSE(disks->selected);
        EXPECT_FALSE(activity->selected);
        EXPECT_TRUE(activity->selectionKey().isEmpty());
        EXPECT_FALSE(activity->findItem("disk2")->selected);
        EXPECT_FALSE(disks->findItem("v")->selected);
    }
}

// Follows one volume that leaves while its details page is open and then returns.
TEST_F(DisksPanel, VolumesComeAndGo) {
    connectWith(7, volumes({{"a", "Alpha", "bsd=\"disk1s1\"", 100}, {"b", "Beta", "bsd=\"disk2s1\"", 200}}));
    ASSERT_EQ(panel()->items().size(), 2u);
    panel()->selectDetails("b");
    // Fetched before the volume goes, because tile() finds nothing for it afterwards. The label
    // belongs to the open page and lives on with it.
    auto* used = tile("b")->object<StatInterfaceLegendTextItem>("det-used");
    // Beta goes while its page is open: its group goes, its page keeps the last figures.
    reply(volumes({{"a", "Alpha", "bsd=\"disk1s1\"", 300}}, 6));
    ASSERT_EQ(panel()->items().size(), 1u);
    EXPECT_EQ(tile("b"), nullptr);
    // The 200 bytes from before the volume left, neither cleared nor replaced by Alpha's new 300.
    EXPECT_EQ(used->value()->text(), formatSizeDecimal(200));
    EXPECT_TRUE(pushedDocument(0)->isAncestorOf(used));
    EXPECT_EQ(rowNames(), QStringList{"Alpha"});
    // It comes back in a group of its own, made anew.
    reply(volumes({{"a", "Alpha", "bsd=\"disk1s1\""}, {"b", "Beta", "bsd=\"disk2s1\""}}, 7));
    EXPECT_EQ(panel()->items().size(), 2u);
    EXPECT_EQ(panel()->items()[1]->bsd, "disk2s1");

    // Without volumes nothing is placed.
    reply("<stat type=\"disks\" interval=\"0\" id=\"8\" samples=\"1\"></stat>");
    // An empty list must both drop the groups and tell the layout that the panel has nothing to
    // show.
    EXPECT_FALSE(panel()->hasItems);
    EXPECT_TRUE(panel()->items().empty());
}

// A rebuild a piece at a time, the event loop free to run between pieces, ends where a rebuild at once
// does: the same groups, their volumes in order, and the same rows.
TEST_F(DisksPanel, ARebuildInPiecesEndsAsOneAtOnce) {
    // The odd volumes share three bsd names and the even ones have names of their own. In a run of
    // 300 that makes 150 odd volumes, fifty to each shared name.
    const auto spread = [](int first, int count) {
        std::vector<Volume> list;
        for (int index = first; index < first + count; ++index) {
            const std::string n = std::to_string(index);
            // Three disks with fifty volumes each, and volumes of their own.
            const std::string bsd = index % 2 ? "disk" + std::to_string(index % 3) + "s1" : "disk1" + n;
            list.push_back({"v" + n, "Volume " + n, "bsd=\"" + bsd + "\""});
        }
        return list;
    };
    // Writes the panel out as text: a line for each group with its volumes in order, then the
    // names of the rows. Any difference in grouping, order or placement shows up when two states
    // are compared.
    const auto state = [&] {
        QStringList lines;
        for (const auto& group : panel()->items()) {
            QStringList keys;
            for (const auto& volume : group->partitions)
                keys << volume->key;
            lines << group->bsd + ": " + keys.join(',');
        }
        return lines + rowNames();
    };
    connectWith(7, volumes(spread(0, 300)));
    // Of volumes 0 to 299 the first hundred go, two hundred stay and a hundred new ones come, so
    // the rebuild has to remove, keep and add.
    reply(volumes(spread(100, 300), 6));
    const QStringList atOnce = state();
    // The 150 volumes with bsd names of their own already give 150 lines. This guards against two
    // empty states passing as equal.
    ASSERT_GT(atOnce.size(), 150);

    server = makeServer(manualSettings());
    connectWith(7, volumes(spread(0, 300)));
    // Files the same reply but leaves the rebuild to the calls below, where reply() above carried
    // it through.
    fileReply(volumes(spread(100, 300), 6));
    // Starts at 1 because the call that finishes returns true and isn't counted in the loop. The
    // limit there turns a rebuild that never ends into a failed comparison instead of a test that
    // hangs.
    int pieces = 1;
    // A turn that is always over: a piece for each call.
    while (!panel()->collectorsFinishedReply(QDeadlineTimer(0)) && pieces < 100000)
        ++pieces;
    // Shows that the work really was divided; a rebuild that ignored its deadline would finish in
    // one piece.
    EXPECT_GT(pieces, 10);
    EXPECT_EQ(state(), atOnce);
}

} // namespace
