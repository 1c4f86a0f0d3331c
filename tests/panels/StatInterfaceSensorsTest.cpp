// The sensors panel: which sensors its tile shows by platform, their texts in every temperature unit, the
// sensors page, the history page of one sensor, and which sensors are fetched.
#include "panels/StatInterfaceSensors.h"

#include "MadeViews.h"
#include "ServerFixture.h"
#include "TestSupport.h"
#include "collectors/SensorsStatCollector.h"
#include "graphs/BarGraph.h"
#include "graphs/HistoryGraph.h"
#include "panels/StatInterfaceBarGraphItem.h"
#include "panels/StatInterfaceGridView.h"
#include "panels/StatInterfaceScrollView.h"
#include "panels/StatInterfaceSensorsItem.h"
#include "panels/StatInterfaceTextItem.h"
#include "platform/NotificationCenter.h"

#include <QScrollBar>

#include <chrono>
#include <limits>

namespace {

// The defaults let most rows give just a key, a type and a value. In these tests type 0 is a
// temperature and type 2 a fan, and the limits matter only to the bar of a page tile.
struct Sensor {
    std::string key;
    int type;
    double value;
    std::string name = "Sensor";
    double low = 0;
    double high = 100;
};

// Every sensor gets one sample with the reply's own identifier, so none is stale. Names go into
// the XML unescaped, so a caller must escape them.
std::string sensorsReply(int id, const std::vector<Sensor>& sensors) {
    std::string xml = "<stat type=\"sensors\" interval=\"0\" id=\"" + std::to_string(id) + "\">";
    for (const Sensor& sensor : sensors) {
        xml += "<item uuid=\"" + sensor.key + "\" n=\"" + sensor.name + "\" type=\"" +
               std::to_string(sensor.type) + "\" low=\"" + std::to_string(sensor.low) + "\" high=\"" +
               std::to_string(sensor.high) + "\" samples=\"1\"><s id=\"" + std::to_string(id) + "\" v=\"" +
               std::to_string(sensor.value) + "\"/></item>";
    }
    return xml + "</stat>";
}

// Sensors of the given keys, temperatures of 40 degrees.
std::vector<Sensor> temperatures(const std::vector<std::string>& keys) {
    std::vector<Sensor> sensors;
    for (const std::string& key : keys)
        sensors.push_back({key, 0, 40, "T " + key});
    return sensors;
}

// Tests reach a sensor either through items(), the tiles of the panel, or through detailsItems(),
// those of the sensors page. The helpers here deal with the first kind only.
class SensorsPanel : public ServerFixture {
protected:
    StatInterfaceSensors* panel() {
        return qobject_cast<StatInterfaceSensors*>(server->interfaceWithKey("sensors"));
    }
    SensorsStatCollector* collector() {
        return dynamic_cast<SensorsStatCollector*>(server->collectorForKey("sensors"));
    }
    // As with the other panels, the history support comes before the connection. The short
    // clearing delay lets the history test see its graph emptied within a moment.
    void connectWith(qint64 platform, const std::vector<Sensor>& sensors, bool history = false) {
        server->setHistorySupport(history);
        connectAs(platform, sensorsReply(100, sensors));
        server->didSelect();
        server->forceInterfaceUpdate();
        ASSERT_NE(panel(), nullptr);
        panel()->setCacheClearDelay(std::chrono::milliseconds(20));
    }
    // Keeps the order of the tiles, so comparisons with it check the places as well as the choice
    // of sensors.
    QStringList tileKeys() {
        QStringList keys;
        for (const auto& tile : panel()->items())
            keys << tile->key;
        return keys;
    }
    QString tileText(const QString& key) {
        StatInterfaceSensorsItem* tile = panel()->itemWithKey(key);
        return tile ? tile->object<StatInterfaceTextItem>("text")->value()->text() : QString("(none)");
    }
    // The key must have a tile in the panel, as nothing is checked here. The block on history taps
    // is lifted first, so an earlier page cannot swallow the tap.
    void tap(const QString& key) {
        server->unblockHistoryTaps();
        panel()->itemWithKey(key)->view()->tapaction().performAction();
    }
};

// Platform 7 shows the sensors from its default set, platform 2 the first six in the order of the
// agent. If that leaves sensors out, a tap opens the page of all; if the tile shows everything, it
// opens the history of the sensor tapped, provided a history is kept.
TEST_F(SensorsPanel, TileSensorsAndWhatATapOpensByPlatform) {
    struct Case {
        const char* name;
        qint64 platform;
        bool history;
        std::vector<std::string> keys;
        QStringList tiles;
        const char* page; // "int-vc", "h-vc" or none
    };
    const Case cases[] = {
        {"platform 7: the default sensors, a page for the others",
         7,
         false,
         {"TC0H", "TC0P", "F0Ac", "TA0P", "TG0d", "XYZ1", "XYZ2", "XYZ3"},
         {"TC0H", "TC0P", "F0Ac", "TA0P", "TG0d"},
         "int-vc"},
        {"platform 7: only default sensors open their history",
         7,
         false,
         {"TC0H", "TC0P", "F0Ac"},
         {"TC0H", "TC0P", "F0Ac"},
         "h-vc"},
        {"platform 7: a key in its code form counts",
         7,
         false,
         {"72486784", "TC0P"},
         {"72486784", "TC0P"},
         "h-vc"},
        {"platform 2: the first six of seven",
         2,
         true,
         {"a", "b", "c", "d", "e", "f", "g"},
         {"a", "b", "c", "d", "e", "f"},
         "int-vc"},
        {"platform 2: six open their history when the agent keeps it",
         2,
         true,
         {"a", "b", "c", "d", "e", "f"},
         {"a", "b", "c", "d", "e", "f"},
         "h-vc"},
        {"platform 2: without history nothing opens", 2, false, {"a", "b"}, {"a", "b"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server = makeServer(manualSettings());
        interface.pushed.clear();
        connectWith(c.platform, temperatures(c.keys), c.history);
        EXPECT_EQ(tileKeys(), c.tiles);
        EXPECT_TRUE(panel()->hasItems);
        // Two to a row under the header; 15 points below the last row.
        const int rows = int(c.tiles.size() + 1) / 2;
        EXPECT_EQ(panel()->view()->height(), 34 + rows * 15 + 15);
        tap(c.tiles.first());
        if (!c.page) {
            EXPECT_TRUE(interface.pushed.isEmpty());
            continue;
        }
        ASSERT_EQ(interface.pushed.size(), 1);
        EXPECT_EQ(interface.pushed.first(), panel()->object<VKViewController>(c.page));
    }
}

TEST_F(SensorsPanel, TheTileShowsAtMostSixSensorsWhateverTheAgentsOrder) {
    // Fans before temperatures and names against the alphabet: the agent's order is not the sorted one.
    std::vector<Sensor> sensors = {{"fan-b", 2, 1200, "Fan B"}, {"fan-a", 2, 1100, "Fan A"},
                                   {"fan-c", 2, 1300, "Fan C"}, {"t-e", 0, 45, "Temp E"},
                                   {"t-d", 0, 44, "Temp D"},    {"t-c", 0, 43, "Temp C"},
                                   {"t-b", 0, 42, "Temp B"},    {"t-a", 0, 41, "Temp A"}};
    connectWith(2, sensors, true);
    EXPECT_EQ(tileKeys(), QStringList({"fan-b", "fan-a", "fan-c", "t-e", "t-d", "t-c"}));

    // A sensor appears: the six are picked again from the collector, now sorted by kind and name.
    sensors.push_back({"t-f", 0, 46, "Temp F"});
    reply(sensorsReply(101, sensors));
    // The tiles of fan-a, t-e, t-d and t-c survive in their old order, and the newly picked t-a
    // and t-b go behind them. fan-b and fan-c lose theirs, and t-f gets none, since six are
    // already taken.
    EXPECT_EQ(tileKeys(), QStringList({"fan-a", "t-e", "t-d", "t-c", "t-a", "t-b"}))
        << "tiles stay in the order they were made";
    EXPECT_EQ(panel()->view()->height(), 34 + 3 * 15 + 15);
    // What is fetched must follow the new choice. A sensor that lost its tile but was not hidden
    // would go on being requested for nothing.
    QStringList fetched;
    for (const auto& item : collector()->items())
        if (!item->hidden)
            fetched.append(item->key);
    // Sorted because only the set matters here; the order of the collector is not being tested.
    fetched.sort();
    EXPECT_EQ(fetched, QStringList({"fan-a", "t-a", "t-b", "t-c", "t-d", "t-e"}));
}

// Temperatures lose their fraction before they are converted: 37.9 becomes 37, then 37 * 1.8 + 32
// = 98.6 is shown as 99º. Converting 37.9 itself would give 100º, and in unit 2 it would give 311
// instead of 310. Fans are cut as well, 1200.6 to 1200, while 2600.2 MHz goes up to 2601.
// Negative, absurdly large and NaN readings show "-".
TEST_F(SensorsPanel, ValueTexts) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double reading;
        qint64 type;
        qint64 unit;
        bool page;
        const char* text;
    };
    const Case cases[] = {
        {37.9, 0, 1, false, "37º"},      {37.9, 0, 0, false, "99º"},
        {37.9, 0, 2, false, "310"},      {37.9, 1, 7, false, "37º"},
        {100, 0, 0, false, "212º"},      {-7, 0, 1, false, "-"},
        {-128, 0, 2, false, "-"},        {1e300, 0, 2, false, "-"},
        {nan, 0, 1, false, "-"},         {1200.6, 2, 0, false, "1200"},
        {1200.6, 2, 0, true, "1200rpm"}, {12.5, 3, 0, false, "12.50 V"},
        {1.2, 4, 0, false, "1.20 A"},    {65, 5, 0, false, "65.00 W"},
        {300.2, 7, 0, false, "300 lx"},  {2600.2, 8, 0, false, "2601 MHz"},
        {45.2, 9, 0, false, "45"},       {120.2, 10, 0, false, "120 l/h"},
        {-1, 3, 0, false, "-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StatInterfaceSensorsItem::valueText(c.reading, c.type, c.unit, c.page), c.text)
            << c.reading << " type " << c.type << " unit " << c.unit;

    // The fraction is (reading - lowest) / (highest - lowest), so 50 between 40 and 60 is 0.5. For
    // a temperature the limits 39.5 and 60.2 count as 40 and 60; unrounded they would give about
    // 0.507. An empty range gives 0, a reading above the highest stops at 1, and NaN gives 0.
    const double fractions[][5] = {
        // reading, lowest, highest, type, fraction
        {50, 40, 60, 3, 0.5}, {50, 39.5, 60.2, 0, 0.5}, {50, 50, 50, 3, 0},
        {70, 40, 60, 3, 1},   {nan, 40, 60, 3, 0},
    };
    // The type is stored among doubles to keep the table in one array, hence the cast back to an
    // integer.
    for (const auto& f : fractions)
        EXPECT_DOUBLE_EQ(StatInterfaceSensorsItem::barFraction(f[0], f[1], f[2], qint64(f[3])), f[4]) << f[0];
}

TEST_F(SensorsPanel, TemperaturesFollowTheUnitAtOnce) {
    // The unit is set before the connection so that the first texts do not depend on a default.
    defaults.setObject(1, "Temperature Type");
    connectWith(7, {{"TC0P", 0, 37.9, "CPU &amp;amp; Die"}, {"F0Ac", 2, 1200.6, "Fan"}});
    EXPECT_EQ(tileText("TC0P"), "37º");
    EXPECT_EQ(panel()->itemWithKey("TC0P")->object<StatInterfaceTextItem>("text")->label()->text(),
              "CPU & Die");
    // Unit 0 shows Fahrenheit, 2 Kelvin and 1 Celsius. The loop ends with the unit it began with,
    // which shows that the change also works backwards from the same reading.
    for (const auto& [unit, text] : {std::pair{0, "99º"}, std::pair{2, "310"}, std::pair{1, "37º"}}) {
        defaults.setObject(unit, "Temperature Type");
        // No reply and no forced update follows, so the text can change only through this
        // notification. Writing the setting alone is not what the panel is tested to react to.
        NotificationCenter::defaultCenter().postNotificationName("Settings-TemperatureChanged");
        EXPECT_EQ(tileText("TC0P"), text) << unit;
        // A fan has no temperature unit and must keep its text through each change.
        EXPECT_EQ(tileText("F0Ac"), "1200");
    }
    // Once the panel is gone the notification reaches nothing.
    server->cleanup();
    // If the panel had stayed registered, this call would reach an object that no longer exists.
    // There is nothing to compare afterwards; getting past the line is the test.
    NotificationCenter::defaultCenter().postNotificationName("Settings-TemperatureChanged");
}

TEST_F(SensorsPanel, OnlyTheTileSensorsAreFetchedWhileNoPageIsOpen) {
    // Two default sensors mixed with two others, so that the choice cannot come from the position
    // in the reply.
    connectWith(7, temperatures({"TC0H", "XYZ1", "TC0P", "XYZ2"}));
    SensorsStatCollector* sensors = collector();
    const auto hidden = [&](const char* key) { return sensors->findItem(key)->hidden; };
    EXPECT_FALSE(hidden("TC0H"));
    EXPECT_FALSE(hidden("TC0P"));
    EXPECT_TRUE(hidden("XYZ1"));

    // Not all sensors are on the tile, so the tap opens the page of all of them and not the
    // history of TC0H.
    tap("TC0H");
    ASSERT_EQ(interface.pushed.size(), 1);
    EXPECT_TRUE(panel()->detailsSelected());
    EXPECT_TRUE(sensors->needsUpdate);
    EXPECT_FALSE(hidden("XYZ1")) << "the page shows every sensor";
    EXPECT_FALSE(hidden("XYZ2"));

    interface.pushed.first()->backAction().performAction();
    EXPECT_FALSE(panel()->detailsSelected());
    // Closing the page narrows the fetching again to the sensors of the tile, which stay unhidden
    // throughout.
    EXPECT_TRUE(hidden("XYZ1"));
    EXPECT_FALSE(hidden("TC0H"));
}

// Seven sensors, one more than the tile of platform 2 holds, so that a tap leads to the sensors
// page. The fan and the CPU have limits of their own; the others only fill up the number.
TEST_F(SensorsPanel, SensorsPageTiles) {
    connectWith(2,
                {{"fan", 2, 1200.6, "Fan", 1000, 2000},
                 {"cpu", 0, 40, "CPU", 39.5, 60.2},
                 {"d", 0, 1},
                 {"e", 0, 1},
                 {"f", 0, 1},
                 {"g", 0, 1},
                 {"h", 0, 1}},
                true);
    tap("fan");
    // A reference to the live list, read again at the end of the test after two replies' worth of
    // changes.
    const auto& tiles = panel()->detailsItems();
    ASSERT_EQ(tiles.size(), 7u);
    StatInterfaceSensorsItem* fan = panel()->detailsItemWithKey("fan");
    ASSERT_NE(fan, nullptr);
    EXPECT_EQ(fan->view()->size(), QSize(192, 83));
    // The page writes the unit behind the speed of a fan, which the small tile leaves out.
    EXPECT_EQ(fan->object<NSLabel>("text2")->text(), "1200rpm");
    auto* bar = qobject_cast<BarGraph*>(fan->object<StatInterfaceBarGraphItem>("graph")->graph());
    ASSERT_NE(bar, nullptr);
    // (1200.6 - 1000) / (2000 - 1000) = 0.2006. The values went through text and a division, so a
    // tiny difference is allowed.
    EXPECT_NEAR(bar->percentage, 0.2006, 1e-9);
    // More than the height of one tile, so the seven are laid out in more than one row.
    EXPECT_GT(panel()->object<StatInterfaceGridView>("int-svc")->contentHeight(), 83);

    // A page tile opens the sensor's history.
    server->unblockHistoryTaps();
    panel()->detailsItemWithKey("cpu")->view()->tapaction().performAction();
    ASSERT_EQ(interface.pushed.size(), 2);
    EXPECT_EQ(interface.pushed.last()->title(), "CPU");

    // A sensor that goes takes its tiles with it.
    reply(sensorsReply(101, {{"fan", 2, 1300}, {"cpu", 0, 41}}));
    EXPECT_EQ(tiles.size(), 2u);
    // The tile and the page keep separate lists, and both have to drop the five sensors that went.
    EXPECT_EQ(panel()->items().size(), 2u);
    // Two sensors fit one row, which brings the height down to 64.
    EXPECT_EQ(panel()->view()->height(), 34 + 15 + 15);
}

TEST_F(SensorsPanel, ThePageOfThousandsOfSensorsMakesTheTilesInSight) {
    std::vector<Sensor> many;
    for (int i = 0; i < 2000; ++i) {
        // Padded to four digits, so that sorting by name gives the same order as the numbers and a
        // place in the list equals the number of its sensor.
        const QString number = QString::asprintf("%04d", i);
        many.push_back({"s" + number.toStdString(), 0, double(i % 100), "T " + number.toStdString()});
    }
    defaults.setObject(1, "Temperature Type");
    connectWith(2, many, true);
    server->unblockHistoryTaps();
    panel()->items().front()->view()->tapaction().performAction();
    ASSERT_EQ(interface.pushed.size(), 1);
    auto* scroll = qobject_cast<StatInterfaceScrollView*>(interface.pushed[0]->view());
    ASSERT_NE(scroll, nullptr);
    // The width of 320 has room for one tile of 192 but not for two, which makes the single column
    // that the heights below assume.
    scroll->resize(320, 480);
    scroll->show();
    const auto& tiles = panel()->detailsItems();
    ASSERT_EQ(tiles.size(), 2000u);
    // One column of tiles 83 high between margins of 5.
    EXPECT_EQ(scroll->widget()->height(), 5 + 2000 * 83 + 5);
    const auto tilesMade = [&] {
        return placesWithViews(tiles.size(), [&](size_t index) { return tiles[index]->view() != nullptr; });
    };
    // In sight and a screen below: down to 960 points.
    EXPECT_EQ(tilesMade(), placesFromTo(0, 11));
    EXPECT_EQ(tiles[11]->view()->geometry(), QRect(5, 5 + 11 * 83, 192, 83));
    EXPECT_EQ(tiles[11]->object<NSLabel>("name")->text(), "T 0011");

    // Scrolled to the thousandth tile: from a screen above it to two below.
    scroll->verticalScrollBar()->setValue(5 + 1000 * 83);
    // From 83005 - 480 = 82525 to 83005 + 960 = 83965. Tile 993 ends at 82507, tile 994 reaches
    // into the range, tile 1011 starts at 83918 and tile 1012 would start at 84001.
    EXPECT_EQ(tilesMade(), placesFromTo(994, 1011));
    EXPECT_EQ(tiles[1000]->view()->geometry(), QRect(5, 5 + 1000 * 83, 192, 83));
    // The readings repeat every hundred sensors, so number 1000 reads 0 and number 1001 reads 1.
    // The texts show that each view was filled from its own sensor.
    EXPECT_EQ(tiles[1000]->object<NSLabel>("text2")->text(), "0º");
    EXPECT_EQ(tiles[1001]->object<NSLabel>("text2")->text(), "1º");
    server->unblockHistoryTaps();
    tiles[1001]->view()->tapaction().performAction();
    ASSERT_EQ(interface.pushed.size(), 2);
    EXPECT_EQ(interface.pushed[1]->title(), "T 1001");

    // The first half goes: the tiles in sight are those of the second half, a thousand tiles up.
    reply(sensorsReply(101, std::vector<Sensor>(many.begin() + 1000, many.end())));
    ASSERT_EQ(tiles.size(), 1000u);
    EXPECT_EQ(scroll->widget()->height(), 5 + 1000 * 83 + 5);
    scroll->verticalScrollBar()->setValue(0);
    EXPECT_EQ(tilesMade(), placesFromTo(0, 11));
    // Sensor 1001 has moved a thousand places up, and its view must lie at the second place, not
    // where it was made.
    EXPECT_EQ(tiles[1]->key, "s1001");
    EXPECT_EQ(tiles[1]->view()->geometry(), QRect(5, 5 + 83, 192, 83));
}

TEST_F(SensorsPanel, HistoryPageSelectsItsSensorUntilItCloses) {
    connectWith(7, {{"TC0P", 0, 40, "CPU Proximity", 30, 70}, {"F0Ac", 2, 1500, "Fan"}});
    // Both sensors belong to the default set and fit the tile, so the tap goes straight to the
    // history page.
    tap("TC0P");
    ASSERT_EQ(interface.pushed.size(), 1);
    VKViewController* page = interface.pushed.first();
    EXPECT_EQ(page->title(), "CPU Proximity");
    SensorsStatCollector* sensors = collector();
    EXPECT_TRUE(sensors->selected);
    EXPECT_TRUE(sensors->needsUpdate);
    // Only the sensor on the page is selected, not the fan beside it, and closing the page must
    // clear the flag again.
    EXPECT_TRUE(sensors->findItem("TC0P")->selected);
    EXPECT_FALSE(sensors->findItem("F0Ac")->selected);
    HistoryGraph* graph = panel()->historyGraph();
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(graph->collectors().size(), 1u);
    EXPECT_EQ(graph->storageMode(), 1);

    reply(
        sensorsReply(101, {{"TC0P", 0, 41}, {"F0Ac", 2, 1500}}) +
        R"(<stat type="sensors" interval="1" id="30"><item uuid="TC0P" samples="1"><s id="30" v="45"/></item></stat>)");
    // The history part of the reply has the identifier 30 and the live part 101, so 30 shows that
    // the graph follows the history.
    EXPECT_EQ(graph->latestSampleID(), 30);

    page->backAction().performAction();
    EXPECT_FALSE(sensors->selected);
    EXPECT_FALSE(sensors->findItem("TC0P")->selected);
    // The graph is emptied after the delay set in connectWith, not when the page closes, so the
    // test polls for it.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return graph->latestSampleID() == 0; }));
}

} // namespace
