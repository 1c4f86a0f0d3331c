/*
 * Fixes the XML requests with which collectors ask for new samples. Each shape builds its request,
 * either with a static builder or from a collector prepared with a session, sample identifiers and
 * flags, and describe() turns the elements into one line of text to compare. The identifiers tell
 * how far each ring has been loaded, with 0 for nothing yet. Selected items ask for all eight
 * rings and others for the live one, and items with equal identifiers are grouped to keep the
 * request short.
 */
#include "TestCollectors.h"
#include "collectors/CollectorRegistry.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// The second argument of xmlAddSample picks the ring. Ring 0 is the live one, whose identifier
// every unselected item reports.
void liveSample(StatCollectorItem& item, const char* id) {
    item.xmlAddSample(OwnedXmlAttributes{{"id", id}}, 0, 0);
}

// The build step is a function, so each collector exists only while its own case runs. In the
// expected text, child elements are in square brackets and separated by semicolons.
struct Shape {
    const char* name;
    std::function<std::vector<XmlElement>()> build;
    const char* expected;
};

TEST(FetchRequest, ShapesOfTheChildren) {
    // The number after the type decides where the samples attribute goes: with 1 it is on the stat
    // element itself, with 2 on an item element inside it.
    const Shape shapes[] = {
        {"first fetch, own rings", [] { return StatCollector::xmlRequestWithProtocol("cpu", 1, 3); },
         "stat samples=0 type=cpu"},
        {"first fetch, item rings", [] { return StatCollector::xmlRequestWithProtocol("network", 2, 3); },
         "stat type=network [item samples=0]"},
        {"later fetch, a fresh collector asks from 0",
         [] {
             RingCollector c;
             c.session = 42;
             return c.xmlRequestFromAttributes({3, false});
         },
         "stat samples=0 type=ring session=42"},
        {"later fetch, not selected",
         [] {
             // Ring 4 has identifier 77, but without a selection only the live ring's 1234 is
             // sent.
             RingCollector c;
             c.session = 42;
             c.pushSamplesAtIndex(0, 1);
             c.xmlAddSample(OwnedXmlAttributes{{"id", "1234"}}, 0, 0);
             c.xmlAddSample(OwnedXmlAttributes{{"id", "77"}}, 4, 0);
             return c.xmlRequestFromAttributes({3, false});
         },
         "stat samples=1234 type=ring session=42"},
        {"later fetch, selected with empty history",
         [] {
             // Once selected, the collector sends one identifier per ring, 0 to 7, joined by bars.
             // 1234 is in place 0 and 77 in place 4, and the rings without samples give 0.
             RingCollector c;
             c.session = 42;
             c.selected = true;
             c.xmlAddSample(OwnedXmlAttributes{{"id", "1234"}}, 0, 0);
             c.xmlAddSample(OwnedXmlAttributes{{"id", "77"}}, 4, 0);
             return c.xmlRequestFromAttributes({3, true});
         },
         "stat samples=1234|0|0|0|77|0|0|0 type=ring session=42"},
        {"round identifiers are written out whole, never in exponent form",
         [] {
             RingCollector c;
             c.session = 1000000;
             c.selected = true;
             c.xmlAddSample(OwnedXmlAttributes{{"id", "219000000"}}, 0, 0);
             c.xmlAddSample(OwnedXmlAttributes{{"id", "1000000"}}, 3, 0);
             return c.xmlRequestFromAttributes({3, true});
         },
         "stat samples=219000000|0|0|1000000|0|0|0|0 type=ring session=1000000"},
        {"items sharing one identifier, none selected or hidden",
         [] {
             // Both items are at 10, so a single group without keys covers them.
             ItemCollector c;
             c.session = 7;
             for (const char* key : {"a", "b"})
                 liveSample(*c.newItemWithKey(key), "10");
             return c.xmlRequestFromAttributes({3, false});
         },
         "stat type=items session=7 [item samples=10]"},
        {"two share, a third differs",
         [] {
             // When identifiers differ, each group names its keys. A last group without keys
             // follows and asks from 0, for items that are in none of the named groups.
             ItemCollector c;
             c.session = 7;
             liveSample(*c.newItemWithKey("k1"), "10");
             liveSample(*c.newItemWithKey("k2"), "10");
             liveSample(*c.newItemWithKey("k3"), "8");
             return c.xmlRequestFromAttributes({3, false});
         },
         "stat type=items session=7 [item samples=10 keys=k1,k2; item samples=8 keys=k3; item samples=0]"},
        {"a selected item goes first with eight identifiers",
         [] {
             // k1 is selected and needs a group of its own, with 55 in place 2. The other two
             // share 10, so they need no keys and the closing group takes that value instead of 0.
             ItemCollector c;
             c.session = 7;
             liveSample(*c.newItemWithKey("k0"), "10");
             auto k1 = c.newItemWithKey("k1");
             liveSample(*k1, "10");
             k1->selected = true;
             k1->xmlAddSample(OwnedXmlAttributes{{"id", "55"}}, 2, 0);
             liveSample(*c.newItemWithKey("k2"), "10");
             return c.xmlRequestFromAttributes({3, false});
         },
         "stat type=items session=7 [item samples=10|0|55|0|0|0|0|0 keys=k1; item samples=10]"},
        {"two selected items, the last one's group first",
         [] {
             // The groups of selected items come in reverse order, s2 before s1. No unselected
             // item is left to supply an identifier, so the closing group asks from 0.
             ItemCollector c;
             c.session = 7;
             for (const char* key : {"s1", "s2"}) {
                 auto item = c.newItemWithKey(key);
                 liveSample(*item, key[1] == '1' ? "3" : "4");
                 item->selected = true;
             }
             return c.xmlRequestFromAttributes({3, false});
         },
         "stat type=items session=7 [item samples=4|0|0|0|0|0|0|0 keys=s2; item samples=3|0|0|0|0|0|0|0 "
         "keys=s1; "
         "item samples=0]"},
        {"two selected items with the same identifiers share a group",
         [] {
             // Selected items are grouped by their whole row of eight identifiers. Item u has the
             // same live identifier but is not selected, so it falls to the closing group.
             ItemCollector c;
             c.session = 7;
             for (const char* key : {"s1", "s2"}) {
                 auto item = c.newItemWithKey(key);
                 liveSample(*item, "3");
                 item->selected = true;
             }
             liveSample(*c.newItemWithKey("u"), "3");
             return c.xmlRequestFromAttributes({3, false});
         },
         "stat type=items session=7 [item samples=3|0|0|0|0|0|0|0 keys=s1,s2; item samples=3]"},
        {"a hidden item makes the element partial",
         [] {
             // With h hidden, the visible items have to be named even though they share 10, since
             // a group without keys would cover h as well. For the same reason no closing group
             // follows.
             ItemCollector c;
             c.session = 7;
             liveSample(*c.newItemWithKey("a"), "10");
             c.newItemWithKey("h")->hidden = true;
             liveSample(*c.newItemWithKey("b"), "10");
             return c.xmlRequestFromAttributes({3, false});
         },
         "stat type=items session=7 partial=1 [item samples=10 keys=a,b]"},
        {"every item hidden",
         [] {
             // No key is left to name, so one group without keys asks from 0, and partial still
             // marks the element.
             ItemCollector c;
             c.session = 7;
             c.newItemWithKey("h")->hidden = true;
             return c.xmlRequestFromAttributes({3, false});
         },
         "stat type=items session=7 partial=1 [item samples=0]"},
        {"identifiers that are not whole numbers are rounded as C rounds them",
         [] {
             // Halves go to the even neighbour, as in C's default rounding: 2.5 gives 2 and 3.5
             // gives 4. 1e20 is written out in full although it exceeds 64 bits, and -0 keeps its
             // sign.
             ItemCollector c;
             c.session = -7;
             liveSample(*c.newItemWithKey("k1"), "2.5");
             liveSample(*c.newItemWithKey("k2"), "3.5");
             liveSample(*c.newItemWithKey("k3"), "1e20");
             liveSample(*c.newItemWithKey("k4"), "-0");
             return c.xmlRequestFromAttributes({3, false});
         },
         "stat type=items session=-7 [item samples=2 keys=k1; item samples=4 keys=k2; "
         "item samples=100000000000000000000 keys=k3; item samples=-0 keys=k4; item samples=0]"},
        {"no items yet",
         [] {
             ItemCollector c;
             c.session = 7;
             return c.xmlRequestFromAttributes({3, false});
         },
         "stat type=items session=7 [item samples=0]"},
        {"an item that never had a sample asks from 0",
         [] {
             // The new item is named with 0 although the closing group also asks from 0, because
             // the identifiers of the known items differ.
             ItemCollector c;
             c.session = 7;
             c.newItemWithKey("new");
             liveSample(*c.newItemWithKey("old"), "9");
             return c.xmlRequestFromAttributes({3, false});
         },
         "stat type=items session=7 [item samples=0 keys=new; item samples=9 keys=old; item samples=0]"},
        {"items by selection key",
         [] {
             // A local subclass switches on the setting in its constructor, so the other cases
             // keep using ItemCollector as it is.
             class ByKey : public ItemCollector {
             public:
                 ByKey() { mutableConfig().xmlUseSelectionKey = true; }
             } c;
             c.session = 7;
             // The selection key replaces the items' own keys: its bar becomes a comma, and the
             // identifier 3 of item x is not used.
             c.setSelectionKey("12|40");
             liveSample(*c.newItemWithKey("x"), "3");
             return c.xmlRequestFromAttributes({3, false});
         },
         "stat type=items session=7 [item samples=0 keys=12,40]"},
        {"the class builder with a selection key",
         [] {
             // This builder needs no collector. The description supplies the samples, joined by a
             // bar, then the session and the selection key.
             return StatCollector::xmlRequestWithAttributes("processes", 2,
                                                            RequestDescription{{"0", "5"}, "9", "12"});
         },
         "stat type=processes session=9 [item key=12 samples=0|5]"},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        EXPECT_EQ(describe(shape.build()), shape.expected);
    }
}

// Takes the minimum over the items that have the ring loaded, and 0 when none has.
TEST(FetchRequest, LowestSampleOfItemsIsTheSmallestLoaded) {
    ItemCollector c;
    EXPECT_EQ(c.lowestSampleForStorageType(0), 0);
    liveSample(*c.newItemWithKey("a"), "12");
    liveSample(*c.newItemWithKey("b"), "9");
    // This sample goes to ring 2, so c's live ring is still empty and counts as 0, below 9 and 12.
    // For ring 2 only c counts, which gives 30 and not 0.
    c.newItemWithKey("c")->xmlAddSample(OwnedXmlAttributes{{"id", "30"}}, 2, 0);
    EXPECT_EQ(c.lowestSampleForStorageType(0), 0) << "c's live ring is loaded and empty";
    EXPECT_EQ(c.lowestSampleForStorageType(2), 30);
    EXPECT_EQ(c.lowestSampleForStorageType(3), 0);
}

// A class registered once can be found by its class name or by its stat type, and an unknown type
// gives null.
TEST(CollectorRegistry, MakesCollectorsByNameAndType) {
    CollectorRegistry registry;
    registry.add<RingCollector>("RingCollector");
    registry.add<ItemCollector>("ItemCollector");
    ASSERT_EQ(registry.classes().size(), 2u);
    EXPECT_EQ(registry.classForStatType(u"items")->className, "ItemCollector");
    EXPECT_EQ(registry.classForStatType(u"gpu"), nullptr);
    auto made = registry.classNamed("RingCollector")->create();
    EXPECT_EQ(made->statType(), "ring");
    EXPECT_EQ(made->sampleValueCount(), 3);
    // The request for a first fetch is built from the class entry alone, without creating a
    // collector.
    EXPECT_EQ(describe(registry.classNamed("ItemCollector")->xmlRequestWithProtocol(3)),
              "stat type=items [item samples=0]");
}

} // namespace
