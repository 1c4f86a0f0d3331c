/*
 * Sends small XML replies to collectors through a ReplyDriver and checks where samples, items,
 * sessions and delegate calls end up. Most cases are rows of one table: before prepares the state,
 * reply is sent and must parse, and check inspects the outcome. Each row gets a new driver with a
 * ring, an item and a flag collector, so rows do not affect one another. In a ring, slot 0 is the
 * newest sample; an announced count first shifts the ring by that many slots, then the samples
 * fill the gap from its oldest slot down to 0. The tests after the table set up their own objects
 * for broken replies, several elements in one reply and items without a collector.
 */
#include "TestCollectors.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Slot 0 of the live ring holds identifier 100, with value 50.
void seedRing(ReplyDriver& driver) {
    driver.reply(
        R"(<ovk><stat type="ring" interval="0" samples="1"><s id="100" u="50" t="1000"/></stat></ovk>)");
}

// The ring collector must already be in the driver, as the pointer found is dereferenced without a
// check.
double slotID(ReplyDriver& d, qint64 slot, qint64 mode = 0) {
    return d.collectors["ring"]->sampleAtIndex(slot, mode).sampleID;
}

// A null before means the case starts from untouched collectors. The reply has to be well-formed,
// because the loop expects the driver to return true for it.
struct Script {
    const char* name;
    std::function<void(ReplyDriver&)> before;
    std::string reply;
    std::function<void(ReplyDriver&)> check;
};

TEST(Ingestion, FilesEveryElementWhereItBelongs) {
    const Script scripts[] = {
        {"a batch lands oldest first, newest in slot 0", seedRing,
         R"(<ovk><stat type="ring" interval="0" samples="3" id="103">
              <s id="101" u="1"/><s id="102" u="2"/><s id="103" u="3"/></stat></ovk>)",
         [](ReplyDriver& d) {
             // The count of 3 moves 100 from slot 0 to slot 3; then 101, 102 and 103 fill slots 2,
             // 1 and 0.
             EXPECT_EQ(slotID(d, 2), 101);
             EXPECT_EQ(slotID(d, 1), 102);
             EXPECT_EQ(slotID(d, 0), 103);
             EXPECT_EQ(slotID(d, 3), 100);
             EXPECT_TRUE(d.collectors["ring"]->updatedForInterval(0));
             EXPECT_EQ(d.collectors["ring"]->idForInterval(0), 103);
             // The peak of 50 belongs to sample 100, now in slot 3, so the peak takes in older
             // slots and not just the new batch, whose values end at 3.
             EXPECT_EQ(d.collectors["ring"]->samplePeak(0, 0), 50);
         }},
        {"samples not newer than slot 0 are dropped",
         [](ReplyDriver& d) {
             // Leaves 102, 101 and 100 in slots 0, 1 and 2. The tested reply shifts them to 3, 4
             // and 5, but the old contents also stay in 0 to 2 until overwritten.
             d.reply(R"(<ovk><stat type="ring" interval="0" samples="3">
                          <s id="100"/><s id="101" u="9"/><s id="102"/></stat></ovk>)");
         },
         R"(<ovk><stat type="ring" interval="0" samples="3"><s id="101"/><s id="102"/><s id="103" u="3"/></stat></ovk>)",
         [](ReplyDriver& d) {
             // 101 and 102 are not newer than the 102 in slot 0 and are dropped, yet each uses up
             // its slot, so 103 still lands in slot 0.
             EXPECT_EQ(slotID(d, 0), 103);
             // The dropped samples' slots keep what the shift left there.
             EXPECT_EQ(slotID(d, 1), 101);
             EXPECT_EQ(slotID(d, 2), 100);
             EXPECT_EQ(d.collectors["ring"]->sampleAtIndex(1, 0).value(0), 9);
             EXPECT_EQ(slotID(d, 3), 102);
             EXPECT_EQ(slotID(d, 5), 100);
         }},
        {"samples without a count go to slot 0 one after the other", seedRing,
         R"(<ovk><stat type="ring" interval="0"><s u="7"/><s id="99" u="8"/><s u="9"/></stat></ovk>)",
         [](ReplyDriver& d) {
             // A sample without an id takes the one after slot 0: the first becomes 101, the given
             // 99 is too old and is dropped, and the last becomes 102 with value 9.
             EXPECT_EQ(slotID(d, 0), 102);
             EXPECT_EQ(d.collectors["ring"]->sampleAtIndex(0, 0).value(0), 9);
             EXPECT_EQ(slotID(d, 1), 0) << "nothing was shifted";
             // Without a count the samples are stored, but the interval is not reported as
             // updated.
             EXPECT_FALSE(d.collectors["ring"]->updatedForInterval(0));
         }},
        {"a sample without time keeps the shifted time", seedRing,
         R"(<ovk><stat type="ring" interval="0" samples="1"><s id="101" u="1"/></stat></ovk>)",
         [](ReplyDriver& d) { EXPECT_EQ(d.collectors["ring"]->sampleAtIndex(0, 0).time, 1000); }},
        {"two modes of one collector in one reply", nullptr,
         R"(<ovk><stat type="items" interval="0"><item uuid="en0" samples="1"><s id="5" d="1"/></item></stat>
              <stat type="items" interval="3" id="40"><item uuid="en0" samples="2"><s id="39"/><s id="40" d="4"/></item></stat></ovk>)",
         [](ReplyDriver& d) {
             auto& c = *d.collectors["items"];
             ASSERT_EQ(c.items().size(), 1u);
             auto item = c.items()[0];
             EXPECT_TRUE(item->exists);
             EXPECT_EQ(c.idForInterval(3), 40);
             EXPECT_TRUE(c.updatedForInterval(0));
             EXPECT_TRUE(c.updatedForInterval(3));
             EXPECT_FALSE(c.updatedForInterval(1));
             // For items the d attribute is value 0; slot 0 has the later of the two samples, the
             // one with d="4".
             EXPECT_EQ(item->sampleAtIndex(0, 3).value(0), 4);
             EXPECT_EQ(item->idForInterval(3), 40);
             EXPECT_EQ(item->lowestSampleForStorageType(0), 5);
             // The comparison covers the whole list and its order: the loaded call comes first,
             // and the children call comes once although two elements name the item.
             EXPECT_EQ(d.delegate.calls, (std::vector<std::string>{"loaded:items:en0", "children:items"}));
         }},
        {"a partial element keeps the items it does not list",
         [](ReplyDriver& d) {
             // An item element makes its item even when it brings no samples.
             d.reply(R"(<ovk><stat type="items" interval="0"><item uuid="a"/><item uuid="b"/></stat></ovk>)");
         },
         R"(<ovk><stat type="items" interval="0" partial="1"><item uuid="b"/></stat></ovk>)",
         [](ReplyDriver& d) { EXPECT_EQ(d.collectors["items"]->items().size(), 2u); }},
        {"a live reply with samples drops the items it does not list",
         [](ReplyDriver& d) {
             d.reply(R"(<ovk><stat type="items" interval="0"><item uuid="a" samples="1"><s id="1"/></item>
                          <item uuid="b" samples="1"><s id="1"/></item></stat></ovk>)");
             // Forgets the calls made while setting up, so that the check sees those of the tested
             // reply alone.
             d.delegate.calls.clear();
         },
         R"(<ovk><stat type="items" interval="0"><item uuid="b" samples="1"><s id="2"/></item></stat></ovk>)",
         [](ReplyDriver& d) {
             ASSERT_EQ(d.collectors["items"]->items().size(), 1u);
             EXPECT_EQ(d.collectors["items"]->items()[0]->key, "b");
             // Dropping an item is announced by the same children call as adding one.
             EXPECT_EQ(d.delegate.calls, std::vector<std::string>{"children:items"});
         }},
        {"a live reply without samples updates nothing and drops nothing",
         [](ReplyDriver& d) {
             d.reply(R"(<ovk><stat type="items" interval="0"><item uuid="a"/><item uuid="b"/></stat></ovk>)");
         },
         R"(<ovk><stat type="items" interval="0"><item uuid="b"/></stat></ovk>)",
         [](ReplyDriver& d) { EXPECT_EQ(d.collectors["items"]->items().size(), 2u); }},
        {"a history reply drops nothing",
         [](ReplyDriver& d) {
             // The tested reply is for mode 2 and lists only b. It adds b, and a stays although it
             // is not listed.
             d.reply(R"(<ovk><stat type="items" interval="0"><item uuid="a"/></stat></ovk>)");
         },
         R"(<ovk><stat type="items" interval="2" id="3"><item uuid="b" samples="1"><s id="3"/></item></stat></ovk>)",
         [](ReplyDriver& d) { EXPECT_EQ(d.collectors["items"]->items().size(), 2u); }},
        {"an item without key attribute is the override item", nullptr,
         R"(<ovk><stat type="items" interval="0"><item samples="1"><s id="1" u="2"/></item></stat></ovk>)",
         [](ReplyDriver& d) {
             ASSERT_EQ(d.collectors["items"]->items().size(), 1u);
             EXPECT_EQ(d.collectors["items"]->items()[0]->key, "_all");
             // In items u is value 1, after d, whereas in the ring collector u is value 0.
             EXPECT_EQ(d.collectors["items"]->items()[0]->sampleAtIndex(0, 0).value(1), 2);
         }},
        {"the second key attribute names the item when the first is absent", nullptr,
         R"(<ovk><stat type="items" interval="0"><item n="CPU Die"/></stat></ovk>)",
         [](ReplyDriver& d) { EXPECT_EQ(d.collectors["items"]->items()[0]->key, "CPU Die"); }},
        {"a changed session flags the collector", nullptr,
         R"(<ovk><stat type="ring" interval="0" session="1700000000"/></ovk>)",
         [](ReplyDriver& d) {
             EXPECT_TRUE(d.collectors["ring"]->newSession);
             EXPECT_EQ(d.collectors["ring"]->session, 1700000000);
         }},
        {"an unchanged or absent session is no change", nullptr,
         R"(<ovk><stat type="ring" interval="0"/><stat type="flag" interval="0" session="0"/></ovk>)",
         [](ReplyDriver& d) {
             // The ring's element has no session attribute, and the flag's says 0, which equals
             // the session a new collector starts with.
             EXPECT_FALSE(d.collectors["ring"]->newSession);
             EXPECT_FALSE(d.collectors["flag"]->newSession);
         }},
        {"a huge session saturates", nullptr,
         R"(<ovk><stat type="ring" interval="0" session="1e300"/></ovk>)",
         [](ReplyDriver& d) { EXPECT_GT(d.collectors["ring"]->session, 0); }},
        {"a collector without samples is updated by its element", nullptr,
         R"(<ovk><stat type="flag" interval="0"/><stat type="flag" interval="5"/></ovk>)",
         [](ReplyDriver& d) {
             // The bare element is enough here, with no samples count, unlike the ring collector,
             // which stays not updated without one.
             EXPECT_TRUE(d.collectors["flag"]->updatedForInterval(0));
             EXPECT_TRUE(d.collectors["flag"]->updatedForInterval(5));
         }},
        {"loading marks the collector", nullptr, R"(<ovk><stat type="ring" interval="1" loading="1"/></ovk>)",
         [](ReplyDriver& d) { EXPECT_TRUE(d.collectors["ring"]->loadingHistory); }},
        {"an interval outside the rings is ignored with all inside it", seedRing,
         R"(<ovk><stat type="ring" interval="9" samples="1" id="7" loading="1"><s id="500" u="1"/></stat>
              <stat type="ring" interval="-1" samples="1"><s id="501" u="1"/></stat>
              <stat type="items" interval="8"><item uuid="x"/></stat></ovk>)",
         [](ReplyDriver& d) {
             // Intervals 9, -1 and 8 cause the whole element to be skipped: its samples, its
             // loading mark and its items.
             EXPECT_EQ(slotID(d, 0), 100);
             EXPECT_FALSE(d.collectors["ring"]->loadingHistory);
             EXPECT_TRUE(d.collectors["items"]->items().empty());
         }},
        {"unknown types and elements change nothing", seedRing,
         R"(<ovk><stat type="gpu" interval="0" samples="1"><s id="200"/></stat><x/><s id="300"/></ovk>)",
         [](ReplyDriver& d) { EXPECT_EQ(slotID(d, 0), 100); }},
        {"more samples than announced are not written", seedRing,
         R"(<ovk><stat type="ring" interval="0" samples="1"><s id="101"/><s id="102"/></stat></ovk>)",
         [](ReplyDriver& d) {
             // The one announced slot is taken by 101. 102 finds no slot left and must not replace
             // it, although it is newer.
             EXPECT_EQ(slotID(d, 0), 101);
             EXPECT_EQ(slotID(d, 1), 100);
         }},
        {"a count above the ring shifts nothing and writes only what fits", seedRing,
         R"(<ovk><stat type="ring" interval="0" samples="100000"><s id="101"/></stat>
              <stat type="ring" interval="0" samples="-5"><s id="102"/></stat></ovk>)",
         [](ReplyDriver& d) {
             // Neither count shifts the ring. 102 replaces what slot 0 held; a shift by even one
             // slot would have left an identifier in slot 1 instead of 0.
             EXPECT_EQ(slotID(d, 0), 102);
             EXPECT_EQ(slotID(d, 1), 0);
         }},
        {"an item element of a collector without items sends its samples to the collector", seedRing,
         R"(<ovk><stat type="ring" interval="0"><item uuid="q" samples="1"><s id="101" u="4"/></item></stat></ovk>)",
         [](ReplyDriver& d) {
             // The count on the item element applies to the collector's own ring, and no item is
             // made.
             EXPECT_EQ(slotID(d, 0), 101);
             EXPECT_TRUE(d.collectors["ring"]->items().empty());
         }},
        {"items keep their samples after an a element", nullptr,
         R"(<ovk><stat type="items" interval="0"><item uuid="m" samples="2"><a key="x" samples="1"/><s id="1"/><s id="2" d="6"/></item></stat></ovk>)",
         [](ReplyDriver& d) {
             // The a element has a samples count of its own. If it replaced the item's count of 2,
             // sample 1 would go to slot 0 instead of slot 1.
             auto item = d.collectors["items"]->items()[0];
             EXPECT_EQ(item->sampleAtIndex(0, 0).value(0), 6);
             EXPECT_EQ(item->sampleAtIndex(1, 0).sampleID, 1);
         }},
    };
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.name);
        ReplyDriver driver;
        driver.add<RingCollector>();
        driver.add<ItemCollector>();
        driver.add<FlagCollector>();
        if (script.before)
            script.before(driver);
        EXPECT_TRUE(driver.reply(script.reply));
        script.check(driver);
    }
}

// The second element brings no items, so the note that a new one was made has to last past the
// element that made it. The call is still expected just once.
TEST(Ingestion, ItemsMadeUnderAnEarlierElementOfTheReplyAreAnnounced) {
    ReplyDriver driver;
    driver.add<ItemCollector>();
    driver.reply(R"(<ovk><stat type="items" interval="0"><item uuid="new"/></stat>
                         <stat type="items" interval="1"/></ovk>)");
    EXPECT_EQ(driver.delegate.calls, std::vector<std::string>{"children:items"});
}

// The second reply lists a in its first element and b in its second. If the second element marked
// the items missing afresh, a would count as gone and only b would be left.
TEST(Ingestion, ItemsMarkedMissingOnlyByTheFirstLiveElement) {
    ReplyDriver driver;
    driver.add<ItemCollector>();
    driver.reply(R"(<ovk><stat type="items" interval="0"><item uuid="a" samples="1"><s id="1"/></item>
                         <item uuid="b" samples="1"><s id="1"/></item></stat></ovk>)");
    driver.reply(R"(<ovk><stat type="items" interval="0"><item uuid="a" samples="1"><s id="2"/></item></stat>
                         <stat type="items" interval="0"><item uuid="b" samples="1"><s id="2"/></item></stat></ovk>)");
    EXPECT_EQ(driver.collectors["items"]->items().size(), 2u);
}

// The count of 2 moves 100 to slot 2 and puts 101 in slot 1 before the text breaks off, and
// nothing of that is undone. The driver reports the failure by returning false.
TEST(Ingestion, AMalformedReplyKeepsWhatCameBeforeTheFault) {
    ReplyDriver driver;
    driver.add<RingCollector>();
    seedRing(driver);
    EXPECT_FALSE(
        driver.reply(R"(<ovk><stat type="ring" interval="0" samples="2"><s id="101" u="1"/><s id=)"));
    EXPECT_EQ(slotID(driver, 1), 101);
    // The next reply starts from a clean cursor.
    driver.reply(R"(<ovk><stat type="ring" interval="0" samples="1"><s id="102"/></stat></ovk>)");
    // The broken reply was still waiting to fill slot 0. The new count of 1 sets the position
    // again, so 102 goes there by its own count.
    EXPECT_EQ(slotID(driver, 0), 102);
}

// This item has no parent, so both the shift in mode 3 and the write in mode 4 must load their
// ring without going through a collector.
TEST(Ingestion, AnItemWithoutCollectorLoadsItsRingsSafely) {
    TestItem item;
    item.pushSamplesAtIndex(3, 1);
    item.xmlAddSample(OwnedXmlAttributes{{"x", "1"}}, 4, 0);
    EXPECT_TRUE(item.sampleIndex(3).valuesLoaded);
    EXPECT_TRUE(item.sampleIndex(4).valuesLoaded);
}

// The shared pointer keeps the item alive after the inner scope destroys the collector. The parent
// must be null by then, or the later push would follow a pointer to a destroyed object.
TEST(Ingestion, ItemsOutliveTheirCollectorWithoutAParent) {
    std::shared_ptr<StatCollectorItem> kept;
    {
        ItemCollector collector;
        kept = collector.newItemWithKey("k");
    }
    EXPECT_EQ(kept->parent, nullptr);
    kept->pushSamplesAtIndex(5, 1);
    EXPECT_TRUE(kept->sampleIndex(5).valuesLoaded);
}

} // namespace
