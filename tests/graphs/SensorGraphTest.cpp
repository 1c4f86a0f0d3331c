// The sensor graph: texts by sensor kind and temperature unit, the scale from the recorded range, the live
// legend and the hover value.
#include "graphs/SensorGraph.h"

#include "CollectorReplies.h"
#include "FakeGraphSource.h"
#include "GraphProbe.h"
#include "TestSupport.h"
#include "collectors/SensorsStatCollector.h"
#include "graphs/HistoryGraphRegistry.h"
#include "graphs/HistoryGraphToolTip.h"
#include "kit/NSLabel.h"
#include "platform/UserDefaults.h"

#include <array>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Checks how sensor readings turn into texts and heights, first through the static formatting
// functions and then through graphs fed by replies. A scene takes a live reply that creates the
// item with its kind and recorded range, then builds the graph over that item. A history reply
// follows where points are needed, and a grab draws them before heights, axis texts or the panel
// are read. The temperature unit comes from user defaults that the scene owns and the graph points
// to.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(SensorGraph, ReadingTextsByKindAndUnit) {
    struct Case {
        double reading;
        qint64 type;
        qint64 unit;
        const char* text;
    };
    // Kinds 0 and 1 are temperatures: 37.9 becomes 37.9 * 1.8 + 32 = 100.22, shown as 100.2º, and
    // unit 2 leaves them in Celsius. Volts, amperes and watts keep one decimal, the other kinds
    // are rounded to whole numbers, and a reading that is no number becomes a dash whatever its
    // kind.
    const Case cases[] = {
        {12.04, 3, 0, "12.0V"}, {1.26, 4, 0, "1.3A"},   {65.04, 5, 0, "65.0W"}, {1200.6, 2, 0, "1201"},
        {300.2, 7, 0, "300"},   {2600.2, 8, 0, "2600"}, {45.4, 9, 0, "45"},     {120.4, 10, 0, "120"},
        {37.9, 0, 1, "37.9º"},  {37.9, 0, 0, "100.2º"}, {37.9, 0, 2, "37.9º"},  {37.9, 1, 0, "100.2º"},
        {-10, 0, 0, "14.0º"},   {kNaN, 0, 1, "-"},      {kNaN, 3, 1, "-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SensorGraph::formattedReading(c.reading, c.type, c.unit), c.text)
            << c.reading << " type " << c.type << " unit " << c.unit;
}

TEST(SensorGraph, WholeTemperatures) {
    struct Case {
        double celsius;
        qint64 unit;
        const char* text;
    };
    // Decimals are cut, not rounded: 36.9 gives 36 and -5.5 gives -5. Fahrenheit converts before
    // cutting, 98.42 to 98, while the Kelvin texts equal the cut Celsius plus 273, so 36.9 reads
    // 309 and -5.5 reads 268. A reading of -128, no number, or one too large for a whole number
    // becomes a dash.
    const Case cases[] = {
        {36.9, 1, "36º"}, {36.9, 0, "98º"}, {36.9, 2, "309"}, {-5.5, 1, "-5º"}, {-5.5, 2, "268"},
        {-128, 0, "-"},   {-128, 2, "-"},   {kNaN, 1, "-"},   {1e300, 1, "-"},  {-1e300, 2, "-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SensorGraph::formattedTemperature(c.celsius, c.unit), c.text) << c.celsius << " " << c.unit;
}

TEST(SensorGraph, AxisTextsOverTheRecordedRange) {
    using Texts = std::array<QString, 5>;
    struct Case {
        double low;
        double high;
        qint64 type;
        qint64 unit;
        Texts texts;
    };
    // Temperature ends are widened to whole degrees and the rest is split into four equal steps:
    // 31.2 to 68.7 becomes 31 to 69 in steps of 9.5. Conversion comes before widening: in
    // Fahrenheit 88.16 to 155.66 becomes 88 to 156, whereas converting 31 and 69 would give 87.8
    // and 156.2.
    const Case cases[] = {
        {1200, 2400, 2, 1, {"1200", "1500", "1800", "2100", "2400"}},
        {31.2, 68.7, 0, 1, {"31.0º", "40.5º", "50.0º", "59.5º", "69.0º"}},
        {31.2, 68.7, 0, 0, {"88.0º", "105.0º", "122.0º", "139.0º", "156.0º"}},
        // Kelvin is for the panel's figures: the graph shows Celsius.
        {31.2, 68.7, 0, 2, {"31.0º", "40.5º", "50.0º", "59.5º", "69.0º"}},
        // Every kind shown as a temperature is converted, not only kind 0.
        {31.2, 68.7, 1, 0, {"88.0º", "105.0º", "122.0º", "139.0º", "156.0º"}},
        {0, 12, 3, 0, {"0.0V", "3.0V", "6.0V", "9.0V", "12.0V"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SensorGraph::axisTexts(c.low, c.high, c.type, c.unit), c.texts) << c.type << " " << c.unit;
}

// One sensor item of a collector filled by replies: its live attributes, then a history of one mode.
struct SensorScene {
    std::shared_ptr<SensorsStatCollector> sensors = std::make_shared<SensorsStatCollector>();
    // Declared before the graph, so it is destroyed after the graph that keeps a pointer to it.
    UserDefaults defaults{TestSupport::freshFolder("sensor-graph") + "/defaults.json"};
    std::unique_ptr<SensorGraph> graph;

    explicit SensorScene(const std::string& liveAttributes, qint64 mode = 1, int unit = 1) {
        // The live reply has to come first: it creates the item that item() looks up when the
        // collector is attached below.
        live(liveAttributes);
        defaults.setObject(unit, "Temperature Type");
        graph.reset(static_cast<SensorGraph*>(HistoryGraphRegistry::makeGraph("SensorGraph")));
        graph->setUserDefaults(&defaults);
        graph->setCollectors({graphSource(item())});
        graph->setStorageMode(mode);
        graph->resize(680, 345);
    }
    // The identifier is the same in all scenes, also where the attributes describe a fan or a
    // voltage; the kind comes from the type attribute.
    std::shared_ptr<SensorStatCollectorItem> item() const {
        return std::static_pointer_cast<SensorStatCollectorItem>(sensors->findItem("TC0P"));
    }
    // Can be called again later to change the recorded range of the existing item.
    void live(const std::string& attributes) {
        ASSERT_TRUE(
            feedReply(*sensors, R"(<ovk><stat type="sensors" interval="0" id="1"><item uuid="TC0P" )" +
                                    attributes + R"( samples="1"><s id="1" v="1"/></item></stat></ovk>)"));
    }
    // Identifiers last - count + 1 .. last of mode 1 with the reading of the function.
    template <typename Reading> void history(qint64 last, int count, Reading reading) {
        std::string xml = R"(<ovk><stat type="sensors" interval="1" id=")" + std::to_string(last) +
                          R"("><item uuid="TC0P" samples=")" + std::to_string(count) + "\">";
        // With last 600 and count 600 the identifiers run from 1 to 600; with 601 and 1 just the
        // sample 601 is added.
        for (qint64 id = last - count + 1; id <= last; ++id)
            xml += "<s id=\"" + std::to_string(id) + "\" time=\"" + std::to_string(1700000000 + id * 6) +
                   "\" v=\"" + std::to_string(reading(id)) + "\"/>";
        ASSERT_TRUE(feedReply(*sensors, xml + "</item></stat></ovk>"));
        // Interval 1 is fixed here as in the reply, so this suits scenes in mode 1.
        graph->setLatestSampleID(item()->idForInterval(1));
    }
};

TEST(SensorGraph, ScalesFromTheRecordedLowestToHighest) {
    SensorScene scene(R"(n="CPU" type="0" low="40" high="60")");
    EXPECT_EQ(scene.graph->config().graphs.size(), 1u);
    EXPECT_TRUE(scene.graph->config().dynamicPeak);
    scene.history(600, 600, [](qint64) { return 50.0; });
    scene.graph->grab();
    // (50 - 40) / (60 - 40) = 0.5.
    EXPECT_DOUBLE_EQ(scene.graph->model().normalized(300)[0], 0.5);
    EXPECT_EQ(GraphProbe::axisTexts(*scene.graph),
              (QStringList{"40.0º", "45.0º", "50.0º", "55.0º", "60.0º"}));

    // A wider recorded range redraws every point to the new scale, not only the newest.
    scene.live(R"(n="CPU" type="0" low="40" high="90")");
    scene.history(601, 1, [](qint64) { return 50.0; });
    scene.graph->grab();
    // Point 300 was drawn long before the new sample, and its height still moves to (50 - 40) /
    // (90 - 40) = 0.2. Heights kept from the old range would leave it at 0.5.
    EXPECT_DOUBLE_EQ(scene.graph->model().normalized(300)[0], 0.2);
    EXPECT_EQ(GraphProbe::axisTexts(*scene.graph).last(), "90.0º");
}

TEST(SensorGraph, WithoutAUsableRecordedRangeTheReadingsStayInTheGraph) {
    struct Case {
        const char* name;
        std::string attributes;
    };
    // Equal ends would make the range zero wide, and ends that are no finite numbers give no scale
    // at all. In these cases the scale runs from 0 to the highest reading.
    const Case cases[] = {
        {"none sent", R"(n="Fan" type="2")"},
        {"equal ends", R"(n="Fan" type="2" low="1800" high="1800")"},
        {"no numbers", R"(n="Fan" type="2" low="nan" high="inf")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SensorScene scene(c.attributes);
        scene.history(600, 600, [](qint64 id) { return id % 2 ? 1800.0 : 1000.0; });
        scene.graph->grab();
        // From 0 to the highest point: one sample a point, 1000 and 1800 in turn.
        EXPECT_DOUBLE_EQ(scene.graph->model().normalized(1)[0], 1.0);
        EXPECT_DOUBLE_EQ(scene.graph->model().normalized(0)[0], 1000.0 / 1800);
        // The highest reading, 1800, is split into four steps of 450.
        EXPECT_EQ(GraphProbe::axisTexts(*scene.graph), (QStringList{"0", "450", "900", "1350", "1800"}));
    }
}

TEST(SensorGraph, ToolTipFollowsTheTemperatureUnit) {
    // Unit 2 shows Celsius in the hover panel, as on the axis.
    for (const auto& [unit, text] : {std::pair{0, "100.2º"}, std::pair{1, "37.9º"}, std::pair{2, "37.9º"}}) {
        SensorScene scene(R"(n="CPU" type="0" low="30" high="50")", 1, unit);
        scene.history(600, 600, [](qint64) { return 37.9; });
        scene.graph->grab();
        GraphProbe::moveTo(*scene.graph, {600, 200});
        ASSERT_NE(scene.graph->toolTipValue(), nullptr);
        EXPECT_EQ(scene.graph->toolTip()->height(), 75);
        EXPECT_EQ(scene.graph->toolTipValue()->text(), text) << unit;
    }
}

TEST(SensorGraph, LiveLegendNamesTheRecordedPeak) {
    struct Case {
        std::string attributes;
        int unit;
        const char* text;
    };
    // Temperatures use the whole-degree text, so 68.7 is cut to 68º, or 68 + 273 = 341 in Kelvin.
    // Other kinds use the reading text, which rounds 1.26 to 1.3V.
    const Case cases[] = {
        {R"(n="CPU" type="0" low="30" high="68.7")", 1, "Peak: 68º"},
        {R"(n="CPU" type="0" low="30" high="68.7")", 2, "Peak: 341"},
        {R"(n="Fan" type="2" low="1200" high="2400")", 0, "Peak: 2400"},
        {R"(n="Core" type="3" low="0.8" high="1.26")", 0, "Peak: 1.3V"},
    };
    for (const Case& c : cases) {
        SensorScene scene(c.attributes, 0, c.unit);
        ASSERT_NE(scene.graph->legendField(), nullptr);
        scene.graph->grab();
        EXPECT_EQ(scene.graph->legendField()->text(), c.text);
        // QRect::bottom() is the last row inside the rectangle, one less than top plus height, so
        // a margin of 5 in a height of 345 gives 339.
        EXPECT_EQ(scene.graph->legendField()->geometry().bottom(), 345 - 5 - 1);
    }
    SensorScene history(R"(n="CPU" type="0" low="30" high="68.7")");
    EXPECT_EQ(history.graph->legendField(), nullptr) << "history modes have no live legend";
}

TEST(SensorGraph, ReadingsThatAreNoNumbersLieAtTheBottom) {
    // A source that is no sensor item has no recorded range either.
    std::unique_ptr<SensorGraph> graph(
        static_cast<SensorGraph*>(HistoryGraphRegistry::makeGraph("SensorGraph")));
    auto source = std::make_shared<FakeGraphSource>();
    // Slot 0 holds no number in any sample, so there is no highest reading to scale by either.
    source->fill(1, 600, {kNaN, 0});
    graph->setCollectors({source});
    graph->setStorageMode(1);
    graph->resize(680, 345);
    graph->setLatestSampleID(600);
    graph->grab();
    // NaN never compares equal, so a height that stayed NaN would fail here; the point has to be
    // given the height 0.
    EXPECT_DOUBLE_EQ(graph->model().normalized(0)[0], 0);
}

} // namespace
