/*
 * Sends small XML replies through ReplyDriver and checks which value slot, identifier, time and
 * empty flag a sample's attributes end up in. One table gives the attribute names and slots of
 * seven statistic types; oneSample builds the XML for a row, and newestSample reads the result
 * back from the collector or from its item "k". The tests based on that table let the standard
 * registry supply the collectors, while the tests of attribute order add a RingCollector by hand.
 * A fresh driver per case keeps earlier samples out, except where several samples of one reply are
 * the point.
 */
#include "TestCollectors.h"

#include <gtest/gtest.h>

namespace {

struct Alias {
    const char* attribute;
    int slot;
};

struct SamplingCollector {
    const char* type;
    // Whether the samples live in items.
    bool items;
    // This can be larger than the number of slots named in aliases, as with memory: 19 values, 17
    // of them named.
    int valueCount;
    std::vector<Alias> aliases;
};

// Several names may share one slot, such as pressure, vt and buf in slot 14 of memory. The order
// of the rows matters, because the memory test below takes row 2 by its number.
const SamplingCollector kCollectors[] = {
    {"cpu",
     false,
     6,
     {{"u", 0},
      {"user", 0},
      {"s", 1},
      {"p", 1},
      {"system", 1},
      {"n", 2},
      {"nice", 2},
      {"io", 3},
      {"ent", 4},
      {"phys", 5}}},
    {"load", false, 3, {{"one", 0}, {"fv", 1}, {"five", 1}, {"ff", 2}, {"fifteen", 2}}},
    {"memory",
     false,
     19,
     {{"t", 0},   {"to", 0},          {"total", 0},     {"f", 1},        {"free", 1}, {"u", 2},
      {"pi", 3},  {"pageins", 3},     {"po", 4},        {"pageouts", 4}, {"pif", 5},  {"pagesinsf", 5},
      {"pof", 6}, {"pageoutsf", 6},   {"su", 7},        {"swapused", 7}, {"st", 8},   {"swaptotal", 8},
      {"w", 10},  {"wired", 10},      {"a", 11},        {"active", 11},  {"i", 12},   {"inactive", 12},
      {"c", 13},  {"compressed", 13}, {"pressure", 14}, {"vt", 14},      {"buf", 14}, {"ca", 15},
      {"va", 15}, {"filecache", 15},  {"app", 16},      {"file", 16},    {"ex", 17}}},
    {"network", true, 4, {{"d", 0}, {"download", 0}, {"u", 1}, {"upload", 1}, {"d_raw", 2}, {"u_raw", 3}}},
    {"sensors", true, 2, {{"v", 0}, {"value", 0}, {"s", 0}, {"p", 1}, {"percentage", 1}}},
    {"disks",
     true,
     7,
     {{"u", 0},
      {"used", 0},
      {"f", 1},
      {"free", 1},
      {"s", 2},
      {"size", 2},
      {"p", 3},
      {"percentage", 3},
      {"u_r", 4},
      {"used_r", 4},
      {"f_r", 5},
      {"free_r", 5},
      {"p_w", 6},
      {"percentage_r", 6}}},
    {"diskactivity",
     true,
     8,
     {{"r", 0},
      {"read", 0},
      {"w", 1},
      {"write", 1},
      {"rIOPS", 2},
      {"readIOPS", 2},
      {"wIOPS", 3},
      {"writeIOPS", 3},
      {"read_raw", 4},
      {"write_raw", 5},
      {"readiops_raw", 6},
      {"writeiops_raw", 7}}},
};

// One live sample of identifier 1 carrying the given attributes.
std::string oneSample(const SamplingCollector& c, const std::string& attributes) {
    // The identifier comes first in the element and the caller's attributes follow it. Where
    // samples live in items, the item gets the key "k", which newestSample relies on.
    const std::string sample = "<s id=\"1\" " + attributes + "/>";
    if (c.items)
        return "<ovk><stat type=\"" + std::string(c.type) +
               "\" interval=\"0\"><item uuid=\"k\" samples=\"1\">" + sample + "</item></stat></ovk>";
    return "<ovk><stat type=\"" + std::string(c.type) + "\" interval=\"0\" samples=\"1\">" + sample +
           "</stat></ovk>";
}

StatSample newestSample(ReplyDriver& driver, const SamplingCollector& c) {
    const auto& collector = driver.collectors.at(c.type);
    if (!c.items)
        return collector->sampleAtIndex(0, 0);
    auto item = collector->findItem("k");
    return item ? item->sampleAtIndex(0, 0) : StatSample{};
}

TEST(SampleSlots, EachAttributeNameLandsInItsSlot) {
    for (const SamplingCollector& c : kCollectors) {
        for (const Alias& alias : c.aliases) {
            SCOPED_TRACE(std::string(c.type) + " " + alias.attribute);
            // A new driver for each name means the ring holds nothing but this sample, so a value
            // in a neighbouring slot comes from the name being tried.
            ReplyDriver driver;
            driver.registry = &CollectorRegistry::standard();
            ASSERT_TRUE(driver.reply(oneSample(c, std::string(alias.attribute) + "=\"7.5\"")));
            const StatSample sample = newestSample(driver, c);
            ASSERT_EQ(sample.valueCount, c.valueCount);
            EXPECT_EQ(sample.sampleID, 1);
            // 7.5 has an exact binary form, so plain equality holds. For cpu, "p" must give 7.5 in
            // slot 1 and 0 in the other five.
            for (int slot = 0; slot < c.valueCount; ++slot)
                EXPECT_EQ(sample.value(slot), slot == alias.slot ? 7.5 : 0) << "slot " << slot;
        }
    }
}

TEST(SampleSlots, NamesOutsideTheMapAreIgnoredAndTheLastIdentifierWins) {
    for (const SamplingCollector& c : kCollectors) {
        SCOPED_TRACE(c.type);
        ReplyDriver driver;
        driver.registry = &CollectorRegistry::standard();
        // "sample" and "id" both name the identifier; "id" is the later of the two in the list.
        std::string xml = oneSample(c, "sample=\"40\" bogus=\"3\" time=\"1700000000\"");
        // oneSample has already written id="1", so those six characters are swapped for the new
        // identifier; a second id attribute would not be well-formed XML. In the text id="41" then
        // stands before sample="40" and still wins, so the place in the element does not decide.
        xml.replace(xml.find("id=\"1\""), 6, "id=\"41\"");
        ASSERT_TRUE(driver.reply(xml));
        const StatSample sample = newestSample(driver, c);
        EXPECT_EQ(sample.sampleID, 41);
        EXPECT_EQ(sample.time, 1700000000);
        for (int slot = 0; slot < c.valueCount; ++slot)
            EXPECT_EQ(sample.value(slot), 0) << "slot " << slot;
    }
}

// The identifier, time and "empty" of a sample whatever the order of its attributes: the test collector
// maps "t" to the time too, and "time" wins over it.
TEST(SampleSlots, IdentifierTimeAndEmptyWhateverTheOrder) {
    struct Case {
        const char* attributes;
        double identifier;
        double time;
        int32_t empty;
    };
    // Names must match in full: tim, times and emptyx leave time and empty at 0. The empty flag
    // keeps the number sent, so 3 stays 3.
    const Case cases[] = {
        {R"(id="41" sample="40")", 41, 0, 0},   {R"(sample="40")", 40, 0, 0},
        {R"(t="5" time="7" id="9")", 9, 7, 0},  {R"(time="7" t="5" id="9")", 9, 7, 0},
        {R"(t="5" id="9" empty="3")", 9, 5, 3}, {R"(id="9" tim="4" times="6" emptyx="2")", 9, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        ReplyDriver driver;
        driver.add<RingCollector>();
        ASSERT_TRUE(driver.reply(std::string(R"(<ovk><stat type="ring" interval="0" samples="1"><s )") +
                                 c.attributes + "/></stat></ovk>"));
        const StatSample sample = driver.collectors["ring"]->sampleAtIndex(0, 0);
        EXPECT_EQ(sample.sampleID, c.identifier);
        EXPECT_EQ(sample.time, c.time);
        EXPECT_EQ(sample.empty, c.empty);
    }
}

// Samples of one reply whose names trade places, or stand where a longer or shorter name stood before:
// each sample is read by its own names, whatever the samples before it carried.
TEST(SampleSlots, EachSampleOfAReplyReadByItsOwnNames) {
    struct Case {
        const char* attributes;
        double time;
        double u;
        double s;
        double n;
    };
    // In the fourth row times and uu are not names of the map, so the time comes from t and u
    // stays 0. In the last row the leading id and fifteen more attributes put s at place 17.
    const Case cases[] = {
        {R"(time="10" u="1" s="2" n="3")", 10, 1, 2, 3},
        {R"(time="20" s="4" u="5" n="6")", 20, 5, 4, 6},
        {R"(tim="7" t="30" n="8" u="9")", 30, 9, 0, 8},
        {R"(t="40" times="7" uu="1" s="11")", 40, 0, 11, 0},
        {R"(times="7" t="50" u="12" sample="3")", 50, 12, 0, 0},
        {R"(time="60" u="13")", 60, 13, 0, 0},
        // Past the first sixteen places.
        {R"(n="14" time="70" u="16" a="0" b="0" c="0" d="0" e="0" f="0" )"
         R"(g="0" h="0" i="0" j="0" k="0" l="0" s="17")",
         70, 16, 17, 14},
    };
    std::string xml =
        R"(<ovk><stat type="ring" interval="0" samples=")" + std::to_string(std::size(cases)) + R"(">)";
    for (size_t i = 0; i < std::size(cases); ++i)
        xml += "<s id=\"" + std::to_string(i + 1) + "\" " + cases[i].attributes + "/>";
    ReplyDriver driver;
    driver.add<RingCollector>();
    ASSERT_TRUE(driver.reply(xml + "</stat></ovk>"));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].attributes);
        // The first element is the oldest: of 7 samples, case 0 is in slot 6 and case 6 in slot 0.
        const StatSample sample =
            driver.collectors["ring"]->sampleAtIndex(qint64(std::size(cases) - 1 - i), 0);
        EXPECT_EQ(sample.sampleID, double(i + 1));
        EXPECT_EQ(sample.time, cases[i].time);
        EXPECT_EQ(sample.value(0), cases[i].u);
        EXPECT_EQ(sample.value(1), cases[i].s);
        EXPECT_EQ(sample.value(2), cases[i].n);
    }
}

TEST(SampleSlots, MemorySlotsNineAndEighteenAreNeverFilled) {
    const SamplingCollector& memory = kCollectors[2];
    std::string attributes;
    // The names can go into one element because they are distinct; XML does not allow an attribute
    // twice. They carry the same 5, so names that share a slot cannot disagree about its value.
    for (const Alias& alias : memory.aliases)
        attributes += std::string(alias.attribute) + "=\"5\" ";
    ReplyDriver driver;
    driver.registry = &CollectorRegistry::standard();
    ASSERT_TRUE(driver.reply(oneSample(memory, attributes)));
    const StatSample sample = newestSample(driver, memory);
    // Slots 9 and 18 have no name in the table, yet they count towards the 19 values and read 0.
    for (int slot = 0; slot < 19; ++slot)
        EXPECT_EQ(sample.value(slot), slot == 9 || slot == 18 ? 0 : 5) << "slot " << slot;
}

} // namespace
