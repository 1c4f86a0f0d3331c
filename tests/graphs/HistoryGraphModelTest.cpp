/*
 * Checks how HistoryGraphModel turns a latest sample identifier into the points of a graph.
 * Typically a test fills a fake source, sets the identifier and calls preparePoints, which brings
 * the cache of summed samples up to date, folds its entries into points and returns how many
 * points are new, or no value when there is nothing to draw. Index 0 is the newest entry or point,
 * so identifiers fall as indexes rise. Scaling to a peak is a separate step: tests set the peaks,
 * then call normalizeDynamically. The last test puts a real collector in place of the fake.
 */
#include "graphs/HistoryGraphModel.h"

#include "FakeGraphSource.h"
#include "collectors/CPUStatCollector.h"
#include "collectors/StatIngestion.h"
#include "platform/XmlEventParser.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// With divide left at 0 the sum of the keys is used as it is, so a test can compare with raw
// sample values. Tests that want a fraction pass 100, which turns 50 into 0.5.
GraphSeries series(int index, std::vector<int> keys, double divide = 0) {
    GraphSeries s;
    s.index = index;
    s.keys = std::move(keys);
    s.divide = divide;
    return s;
}

// The source is shared with the model, so a test can add, change or unload samples after
// construction and the next advance sees it. With the default valueCount of 3, keys and peak slots
// must lie in 0 to 2.
struct ModelWithSource {
    std::shared_ptr<FakeGraphSource> source = std::make_shared<FakeGraphSource>();
    HistoryGraphModel model;

    ModelWithSource(int visibleSamples, std::vector<GraphSeries> graphs, int valueCount = 3)
        : model(valueCount, visibleSamples) {
        model.setSources({source});
        model.setConfig({std::move(graphs)});
    }
    // The identifier must be set first, because preparePoints works from it. No value means
    // nothing was added, while 0 means that samples were taken in without starting a new point.
    // ASSERT_TRUE on the result therefore also passes for 0.
    std::optional<qint64> advanceTo(double latest) {
        model.setLatestSampleID(latest);
        return model.preparePoints();
    }
};

TEST(HistoryGraphModel, CacheReadsOnlyTheNewIdentifiersOldestFirst) {
    ModelWithSource m(600, {series(0, {0})});
    m.source->fill(1, 3000, {1, 0, 0});

    m.model.setLatestSampleID(1000);
    // The cache holds one entry more than the 600 visible samples, here identifiers 400 to 1000.
    EXPECT_EQ(m.model.updateCache(), 601) << "a first drawing refills the whole cache";
    // Cleared so that the list shows only what the next update reads.
    m.source->asked.clear();
    m.model.setLatestSampleID(1003);
    EXPECT_EQ(m.model.updateCache(), 3);
    EXPECT_EQ(m.source->asked, (std::vector<double>{1001, 1002, 1003}));
    EXPECT_EQ(m.model.cacheEntry(0).sampleid, 1003);
    EXPECT_EQ(m.model.cacheEntry(3).sampleid, 1000);

    m.source->asked.clear();
    m.model.setLatestSampleID(2000);
    // The jump of 1000 is wider than the cache, so 1001 to 1399 are never asked for: reading
    // starts at 2000 - 600 = 1400.
    EXPECT_EQ(m.model.updateCache(), 601);
    EXPECT_EQ(m.source->asked.front(), 1400);
    EXPECT_EQ(m.source->asked.back(), 2000);
    EXPECT_EQ(m.model.cacheEntry(600).sampleid, 1400);
    EXPECT_EQ(m.model.cacheEntry(600).time, 2400);

    m.model.setLatestSampleID(1990);
    EXPECT_EQ(m.model.updateCache(), 0) << "identifiers that went back add nothing";
}

TEST(HistoryGraphModel, IdentifiersThatAreNotWholeNumbersAddNothing) {
    // A comparison with NaN is false and 1e300 does not fit a 64-bit integer, so such values have
    // to be turned away before they are used as identifiers.
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -5, 0.5, 1e300};
    for (double latest : bad) {
        ModelWithSource m(600, {series(0, {0})});
        m.source->fill(1, 10, {1, 0, 0});
        EXPECT_FALSE(m.advanceTo(latest).has_value()) << latest;
        // The source holds samples 1 to 10, so an empty list shows that the identifier was
        // rejected before any read.
        EXPECT_TRUE(m.source->asked.empty()) << latest;
    }
}

TEST(HistoryGraphModel, SourcesAreSummedAndUnloadedOnesSkipped) {
    ModelWithSource m(600, {series(0, {0, 1}, 100)});
    auto second = std::make_shared<FakeGraphSource>();
    auto unloaded = std::make_shared<FakeGraphSource>();
    m.model.setSources({m.source, second, unloaded});
    m.source->fill(1, 5, {10, 5, 0});
    second->fill(3, 5, {20, 15, 0});
    // The values are large so that a single read from the unloaded source would spoil the sums
    // below.
    unloaded->fill(1, 5, {1000, 1000, 0});
    unloaded->loaded = false;

    ASSERT_TRUE(m.advanceTo(5));
    // Slot 0 adds up to 10 + 20 = 30 over the two loaded sources. With slot 1, 5 + 15, the series
    // comes to 50, and divided by 100 to 0.5.
    EXPECT_EQ(m.model.cacheValues(0)[0], 30);
    EXPECT_DOUBLE_EQ(m.model.normalized(0)[0], 0.5);
    // The second source starts at identifier 3, so entry 4 holds only 10 + 5 = 15.
    EXPECT_DOUBLE_EQ(m.model.normalized(4)[0], 0.15) << "identifier 1 comes from the first source only";
    EXPECT_TRUE(unloaded->asked.empty());

    m.source->loaded = false;
    second->loaded = false;
    EXPECT_FALSE(m.advanceTo(6).has_value()) << "with no ring loaded nothing is added or redrawn";
}

TEST(HistoryGraphModel, SeriesValues) {
    struct Case {
        const char* name;
        GraphSeries series;
        std::vector<double> values;
        double expected;
    };
    // This series takes its divisor from slot 2 of the sample itself instead of a fixed number.
    GraphSeries byPeak = series(0, {0});
    byPeak.peakIndex = 2;
    const double inf = std::numeric_limits<double>::infinity();
    // The divisor from a peak slot is never below 1, so 0.25 leaves 30 as it is, while 4 gives 30
    // / 4 = 7.5. Adding inf and -inf gives NaN, which has to become 0 just as an infinite sum
    // does.
    const Case cases[] = {
        {"keys summed and divided", series(0, {0, 1}, 100), {30, 20, 0}, 0.5},
        {"no keys", series(0, {}), {30, 20, 0}, 0},
        {"divide 0 leaves the sum", series(0, {0}, 0), {30, 20, 0}, 30},
        {"peak slot 0 divides by 1", byPeak, {30, 20, 0}, 30},
        {"peak slot below 1 divides by 1", byPeak, {30, 20, 0.25}, 30},
        {"peak slot 4", byPeak, {30, 20, 4}, 7.5},
        {"infinite is 0", series(0, {0}), {inf, 0, 0}, 0},
        {"not a number is 0", series(0, {0, 1}), {inf, -inf, 0}, 0},
    };
    for (const Case& c : cases) {
        ModelWithSource m(600, {c.series});
        m.source->fill(1, 1, c.values);
        ASSERT_TRUE(m.advanceTo(1)) << c.name;
        EXPECT_DOUBLE_EQ(m.model.seriesValue(c.series, 0), c.expected) << c.name;
        // With one identifier to a point and a single sample, the average in point 0 equals the
        // value of entry 0, so both ways to it must agree.
        EXPECT_DOUBLE_EQ(m.model.normalized(0)[0], c.expected) << c.name;
    }
}

TEST(HistoryGraphModel, EveryIdentifierIsOnePointWith600Visible) {
    ModelWithSource m(600, {series(0, {0}, 100)});
    m.source->fill(1, 700, {50, 0, 0});
    EXPECT_EQ(m.model.group(), 1);
    ASSERT_EQ(m.advanceTo(650), 600) << "the first drawing makes every point new";
    EXPECT_EQ(m.model.point(0).firstSampleID, 650);
    EXPECT_EQ(m.model.point(0).lastSampleID, 650);
    // The oldest of 600 points is 650 - 599 = 51.
    EXPECT_EQ(m.model.point(599).firstSampleID, 51);
    EXPECT_EQ(m.model.point(0).time, 1650);
    EXPECT_EQ(m.model.point(0).count, 1);

    EXPECT_EQ(m.advanceTo(651), 1) << "each new identifier is one new point";
    EXPECT_EQ(m.model.point(0).firstSampleID, 651);
    EXPECT_EQ(m.advanceTo(654), 3);
}

TEST(HistoryGraphModel, A150PointGraphFoldsFourIdentifiersAlignedOnTheirIdentifiers) {
    // Cache 103..96: point 0 holds 100 to 103, point 1 holds 96 to 99.
    ModelWithSource m(150, {series(0, {0}, 100)});
    m.source->fill(96, 103, {40, 0, 0});
    // One odd value inside point 1 shows that the fold averages its entries: 40 + 80 + 40 + 40 =
    // 200, and 200 / 4 / 100 = 0.5.
    m.source->samples[97].values = {80, 0, 0};
    EXPECT_EQ(m.model.group(), 4);
    ASSERT_TRUE(m.advanceTo(103));
    const auto& p0 = m.model.point(0);
    EXPECT_EQ(p0.firstSampleID, 100);
    EXPECT_EQ(p0.lastSampleID, 103);
    EXPECT_EQ(p0.count, 4);
    EXPECT_EQ(p0.time, 1100) << "the time of the oldest entry";
    EXPECT_EQ(m.model.point(1).firstSampleID, 96);
    EXPECT_EQ(m.model.point(1).lastSampleID, 99);
    EXPECT_DOUBLE_EQ(m.model.normalized(1)[0], 0.5);
    // The sums are kept per value slot, before averaging and dividing.
    EXPECT_DOUBLE_EQ(m.model.sums(1)[0], 200);

    m.source->fill(104, 104, {40, 0, 0});
    // Points start at multiples of the group size. 104 is 26 * 4, so it opens the point for 104 to
    // 107, and 100 to 103 move on to point 1.
    EXPECT_EQ(m.advanceTo(104), 1) << "104 starts a new point: a full rebuild with one new point";
    EXPECT_EQ(m.model.point(0).firstSampleID, 104);
    EXPECT_EQ(m.model.point(0).count, 1);
    EXPECT_EQ(m.model.point(1).firstSampleID, 100);

    // Cache 102..99: point 0 holds three entries and stands for 100 to 103, so 103 is folded into it.
    ModelWithSource f(150, {series(0, {0}, 100)});
    f.source->fill(99, 103, {40, 0, 0});
    // A different newest value makes the fold visible: (3 * 40 + 100) / 4 = 55, or 0.55 after the
    // division by 100.
    f.source->samples[103].values = {100, 0, 0};
    ASSERT_TRUE(f.advanceTo(102));
    EXPECT_EQ(f.model.point(0).count, 3);
    // A point's last identifier is the end of its range, even while that sample has yet to arrive.
    EXPECT_EQ(f.model.point(0).lastSampleID, 103);
    EXPECT_EQ(f.advanceTo(103), 0) << "folded into point 0 without a rebuild";
    EXPECT_EQ(f.model.point(0).count, 4);
    EXPECT_DOUBLE_EQ(f.model.normalized(0)[0], 0.55);
    EXPECT_EQ(f.model.point(1).firstSampleID, 96) << "older points are untouched";
}

TEST(HistoryGraphModel, EmptyEntriesCountInTheAverage) {
    ModelWithSource m(150, {series(0, {0}, 100)});
    m.source->fill(100, 103, {80, 0, 0});
    // The missing sample still counts as a zero: (3 * 80 + 0) / 4 = 60, not the 80 that an average
    // over present samples would give.
    m.source->samples.erase(101);
    ASSERT_TRUE(m.advanceTo(103));
    EXPECT_FALSE(m.model.point(0).empty);
    EXPECT_EQ(m.model.point(0).count, 4);
    EXPECT_DOUBLE_EQ(m.model.normalized(0)[0], 0.6) << "three of 0.8 and one empty entry";
    EXPECT_TRUE(m.model.point(1).empty) << "identifiers 96 to 99 hold nothing";
    EXPECT_EQ(m.model.point(1).count, 4);
}

TEST(HistoryGraphModel, ALongPauseMakesAtMostEveryPointNew) {
    ModelWithSource m(600, {series(0, {0}, 100)});
    m.source->fill(1, 5000, {50, 0, 0});
    ASSERT_TRUE(m.advanceTo(1000));
    EXPECT_EQ(m.advanceTo(4000), 600) << "a jump of 3000 identifiers cannot shift by more than the graph";

    ModelWithSource q(150, {series(0, {0}, 100)});
    q.source->fill(1, 5000, {50, 0, 0});
    ASSERT_TRUE(q.advanceTo(1003));
    // 3000 identifiers make 750 steps of four, held to the 150 points there are.
    EXPECT_EQ(q.advanceTo(4003), 150);
}

TEST(HistoryGraphModel, ClearingEmptiesCacheAndPoints) {
    ModelWithSource m(600, {series(0, {0}, 100)});
    m.source->fill(1, 20, {50, 0, 0});
    ASSERT_TRUE(m.advanceTo(20));
    // Set by hand so that the reset to 0 further down can be seen.
    m.model.peak = 5;
    m.model.clear(false);
    EXPECT_EQ(m.model.latestSampleID(), 20) << "a size change keeps the latest identifier";
    EXPECT_EQ(m.model.cacheEntry(0).sampleid, 0);
    EXPECT_TRUE(m.model.point(0).empty);
    EXPECT_EQ(m.model.normalized(0)[0], 0);
    EXPECT_EQ(m.model.peak, 0);
    // The latest identifier was kept, so the same 20 samples can be read again without setting it:
    // point 19 is 20 - 19 = 1.
    EXPECT_TRUE(m.model.preparePoints().has_value()) << "the next drawing refills everything";
    EXPECT_EQ(m.model.point(19).firstSampleID, 1);

    // With true the identifier is forgotten as well, and without one there is nothing to prepare.
    m.model.clear(true);
    EXPECT_EQ(m.model.latestSampleID(), 0);
    EXPECT_FALSE(m.model.preparePoints().has_value());
}

TEST(HistoryGraphModel, DynamicNormalisation) {
    struct Case {
        const char* name;
        double peak;
        double low;
        double value;
        double expected;
    };
    // The scaled value is (average - low) / (peak - low): (30 - 10) / (50 - 10) = 0.5. Where peak
    // is below low the range becomes 1, so 10 and 20 give (30 - 20) / 1 = 10. An average equal to
    // low would come out as 0 and is raised to 0.01 to stay visible.
    const Case cases[] = {
        {"peak and low 0: the raw average", 0, 0, 30, 30},
        {"scaled to low..peak", 50, 10, 30, 0.5},
        {"peak below low: range 1", 10, 20, 30, 10},
        {"an average equal to low shows a little", 50, 10, 10, 0.01},
        {"an average of 0 stays raw", 50, 10, 0, 0},
    };
    for (const Case& c : cases) {
        HistoryGraphConfig config{{series(0, {0})}, true};
        ModelWithSource m(600, config.graphs);
        m.model.setConfig(config);
        m.source->fill(1, 1, {c.value, 0, 0});
        ASSERT_TRUE(m.advanceTo(1));
        // The peak and low go in after the points are prepared and before the scaling, which reads
        // them.
        m.model.peak = c.peak;
        m.model.low = c.low;
        m.model.normalizeDynamically();
        EXPECT_DOUBLE_EQ(m.model.normalized(0)[0], c.expected) << c.name;
        EXPECT_EQ(m.model.normalized(1)[0], 0) << "points without entries are 0";
    }

    // The second flag gives each series its own peak, so equal averages of 30 scale differently:
    // 30 / 60 = 0.5 and 30 / 120 = 0.25.
    HistoryGraphConfig individual{{series(0, {0}), series(1, {1})}, true, true};
    ModelWithSource m(600, individual.graphs);
    m.model.setConfig(individual);
    m.source->fill(1, 1, {30, 30, 0});
    ASSERT_TRUE(m.advanceTo(1));
    m.model.peaks[0] = 60;
    m.model.peaks[1] = 120;
    m.model.normalizeDynamically();
    EXPECT_DOUBLE_EQ(m.model.normalized(0)[0], 0.5);
    EXPECT_DOUBLE_EQ(m.model.normalized(0)[1], 0.25);
}

TEST(HistoryGraphModel, ANewConfigurationAppliesToTheCachedEntries) {
    ModelWithSource m(600, {series(0, {0}, 100)});
    m.source->fill(1, 10, {30, 20, 0});
    ASSERT_TRUE(m.advanceTo(9));
    EXPECT_DOUBLE_EQ(m.model.normalized(0)[0], 0.3);
    // The cache keeps the value slots rather than finished series values, so a new set of keys
    // also works for entries read earlier: (30 + 20) / 100 = 0.5.
    m.model.setConfig({{series(0, {0, 1}, 100)}});
    ASSERT_TRUE(m.advanceTo(10));
    EXPECT_DOUBLE_EQ(m.model.normalized(0)[0], 0.5);
    EXPECT_DOUBLE_EQ(m.model.normalized(1)[0], 0.5) << "an entry cached before the change";
}

TEST(HistoryGraphModel, SeriesOutsideTheValueArraysAreDropped) {
    GraphSeries wideKey = series(0, {3});
    GraphSeries widePeak = series(0, {0});
    widePeak.peakIndex = 7;
    HistoryGraphModel model(3, 600);
    // With three values the valid indexes, keys and peak slots are 0 to 2. Only the first series
    // fits; the others break the range with index 3, key 3, peak slot 7 and index -1.
    model.setConfig({{series(2, {0, 1, 2}), series(3, {0}), wideKey, widePeak, series(-1, {0})}});
    ASSERT_EQ(model.config().graphs.size(), 1u);
    EXPECT_EQ(model.config().graphs[0].index, 2);
}

// Only a source that was behind the newest cached identifier and has moved since can have filled in
// identifiers the cache holds; an up-to-date source, or one that stays behind, never makes the graph
// read everything again.
TEST(HistoryGraphModel, SourcesFillInOnlyWhenALaggingOneMoves) {
    struct Case {
        const char* name;
        qint64 heldBefore; // newest sample of the source when the cache reaches 700; 0 for none
        qint64 heldAfter;
        bool filledIn;
    };
    for (const Case& c :
         {Case{"up to date and moving on", 700, 703, false}, Case{"lagging and staying", 400, 400, false},
          Case{"lagging and moving", 400, 401, true}, Case{"empty and filled", 0, 700, true}}) {
        SCOPED_TRACE(c.name);
        ModelWithSource m(600, {series(0, {0})});
        if (c.heldBefore > 0)
            m.source->fill(1, c.heldBefore, {1, 0, 0});
        // Before the first drawing the cache holds nothing that a source could have filled in.
        EXPECT_FALSE(m.model.sourcesFilledIn());
        m.advanceTo(700);
        if (c.heldAfter > c.heldBefore)
            m.source->fill(c.heldBefore + 1, c.heldAfter, {1, 0, 0});
        EXPECT_EQ(m.model.sourcesFilledIn(), c.filledIn);
        // Asking also takes note of where the sources stand now, so a second call without new
        // samples has to say no.
        EXPECT_FALSE(m.model.sourcesFilledIn()) << "told once";
    }
}

// The CPU collector, filled by real replies, seen through the graph's narrow view.
TEST(HistoryGraphModel, ReadsACollectorFilledByReplies) {
    auto cpu = std::make_shared<CPUStatCollector>();
    StatIngestion ingestion([&](std::string_view) { return cpu.get(); });
    struct Handler : XmlEventParser::Handler {
        StatIngestion* ingestion;
        void startElement(std::string_view name, const XmlAttributes& a) override {
            // The outer element is held back from the ingestion, which gets only the stat and its
            // samples.
            if (name != "ovk")
                ingestion->startElement(name, a);
        }
        void endElement(std::string_view name) override { ingestion->endElement(name); }
    } handler;
    // The handler only points to the ingestion, so this must be set before parsing starts.
    handler.ingestion = &ingestion;
    ASSERT_TRUE(XmlEventParser::parse(R"(<ovk><stat type="cpu" interval="1" samples="3" id="12">
        <s id="10" u="20" s="10" time="600"/><s id="11" u="30" s="20" time="606"/><s id="12" u="40" s="30" time="612"/>
        </stat></ovk>)",
                                      handler));

    HistoryGraphModel model(CPUStatCollector::kSampleCount, 600);
    model.setSources({graphSource(cpu)});
    // The series are listed in reverse on purpose: results are found by series index, not by place
    // in the list. Index 1 at identifier 12 is (40 + 30) / 100 = 0.7, and index 0 at identifier 11
    // is 30 / 100 = 0.3.
    model.setConfig({{series(1, {0, 1}, 100), series(0, {0}, 100)}});
    model.setStorageMode(1);
    model.setLatestSampleID(cpu->idForInterval(1));
    // The count runs from identifier 0 to 12, although only 10 to 12 hold samples. That is why
    // point 2 is filled and point 3, identifier 9, is empty.
    ASSERT_EQ(model.preparePoints(), 12) << "steps from an empty point 0";
    EXPECT_DOUBLE_EQ(model.normalized(0)[1], 0.7);
    EXPECT_DOUBLE_EQ(model.normalized(1)[0], 0.3);
    EXPECT_EQ(model.point(2).time, 600);
    EXPECT_FALSE(model.point(2).empty);
    EXPECT_TRUE(model.point(3).empty);
}

} // namespace
