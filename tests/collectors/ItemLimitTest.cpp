#include "TestCollectors.h"
#include "collectors/ProcessStatCollector.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

constexpr size_t kLimit = StatCollector::kMaxItems;

// One reply naming `count` items of the collector, keyed from `first` on.
using ReplyShape = std::function<std::string(int first, int count)>;

std::string items(const char* type, const char* statAttributes, int first, int count, bool withSample) {
    std::string xml = std::string("<ovk type=\"104\"><stat type=\"") + type + "\" " + statAttributes + ">";
    for (int i = first; i < first + count; ++i) {
        const std::string key = std::to_string(i);
        xml += "<item uuid=\"k" + key + "\" key=\"" + key + "\"";
        xml +=
            withSample ? " samples=\"1\"><s id=\"" + std::to_string(5000 + i) + "\" d=\"1\"/></item>" : "/>";
    }
    return xml + "</stat></ovk>";
}

int countCalls(const DelegateRecorder& delegate, const std::string& call) {
    return int(std::count(delegate.calls.begin(), delegate.calls.end(), call));
}

// However the items of an agent arrive, a collector holds at most its limit of them, says so once, and
// keeps the ones it already held: live replies with and without samples, history replies (whose items a
// live reply never lists, so never drops), "partial" replies (which drop nothing), replies of a collector
// that keys its items by a selection, and items made only to receive samples.
TEST(ItemLimit, NoWayOfReportingItemsGrowsACollectorPastItsLimit) {
    struct Way {
        const char* name;
        const char* type;
        ReplyShape reply;
        // Whether a reply's items replace the last reply's (a live reply that lists them all).
        bool replaces;
    };
    const Way ways[] = {
        {"live with samples", "items",
         [](int first, int count) { return items("items", "interval=\"0\"", first, count, true); }, true},
        {"live without samples", "items",
         [](int first, int count) { return items("items", "interval=\"0\"", first, count, false); }, true},
        {"history", "items",
         [](int first, int count) {
             return items("items", "interval=\"3\" id=\"9000\"", first, count, true);
         },
         false},
        {"partial", "items",
         [](int first, int count) {
             return items("items", "interval=\"0\" partial=\"1\"", first, count, true);
         },
         false},
        {"processes", "processes",
         [](int first, int count) {
             return items("processes", "interval=\"0\" partial=\"1\"", first, count, false);
         },
         false},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        ReplyDriver d;
        d.add<ItemCollector>();
        d.add<ProcessStatCollector>();
        StatCollector& collector = *d.collectors.at(way.type);
        const int perReply = int(kLimit) * 2 / 3;
        for (int reply = 0; reply < 4; ++reply) {
            ASSERT_TRUE(d.reply(way.reply(reply * perReply, perReply)));
            ASSERT_LE(collector.items().size(), kLimit);
        }
        if (!way.replaces) {
            EXPECT_EQ(collector.items().size(), kLimit);
            EXPECT_EQ(collector.items().front()->key, way.type == std::string("items") ? "k0" : "0")
                << "the items held first are kept";
        }
        EXPECT_EQ(countCalls(d.delegate, "limit:" + std::string(way.type)), 1);
    }
}

TEST(ItemLimit, ALiveReplyOfTooManyItemsKeepsTheFirstAndIgnoresTheirSamplesBeyond) {
    ReplyDriver d;
    ItemCollector& collector = d.add<ItemCollector>();
    ASSERT_TRUE(d.reply(items("items", "interval=\"0\" id=\"1\"", 0, int(kLimit) + 300, true)));
    ASSERT_EQ(collector.items().size(), kLimit);
    EXPECT_EQ(collector.items().back()->key, "k" + QString::number(kLimit - 1));
    EXPECT_FALSE(collector.findItem("k" + QString::number(kLimit)));
    // Every held item stores its one sample, and only that.
    qsizetype stored = 0;
    for (const auto& item : collector.items())
        stored += item->storedSlots();
    EXPECT_EQ(stored, qsizetype(kLimit));
    EXPECT_EQ(countCalls(d.delegate, "limit:items"), 1);

    // The next reply lists the same items: all are found, none is new, nothing more is said.
    ASSERT_TRUE(d.reply(items("items", "interval=\"0\" id=\"2\"", 0, int(kLimit) + 300, true)));
    EXPECT_EQ(collector.items().size(), kLimit);
    EXPECT_EQ(countCalls(d.delegate, "limit:items"), 1);
}

TEST(ItemLimit, ItemsMadeToReceiveSamplesCountToo) {
    ItemCollector collector;
    DelegateRecorder delegate;
    collector.addDelegate(&delegate);
    for (size_t i = 0; i < kLimit + 10; ++i)
        collector.itemWithKey("t" + QString::number(i), true);
    EXPECT_EQ(collector.items().size(), kLimit);
    EXPECT_FALSE(collector.itemWithKey("t" + QString::number(kLimit), true));
    EXPECT_TRUE(collector.newItemWithKey("t0")) << "a held item is still found and made permanent";
    EXPECT_EQ(countCalls(delegate, "limit:items"), 1);
}

} // namespace
