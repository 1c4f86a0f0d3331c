/*
 * Tests how a collector keeps its selection keys, items and delegates. The tests build small
 * collectors, change them through their public calls and check both the return values and the
 * state left behind. RankedItem and RankedCollector are there to give the sorting test an order of
 * its own.
 */
#include "TestCollectors.h"

#include <gtest/gtest.h>

namespace {

TEST(CollectorItems, SelectionKeysJoinWithBars) {
    ItemCollector collector;
    EXPECT_TRUE(collector.selectionKey().isNull());
    collector.addSelectionKeyItem("disks");
    EXPECT_EQ(collector.selectionKey(), "disks");
    collector.addSelectionKeyItem("memory");
    EXPECT_EQ(collector.selectionKey(), "disks|memory");
    // Adding a key twice changes nothing, so the single removal below is enough to drop it.
    collector.addSelectionKeyItem("disks");
    EXPECT_EQ(collector.selectionKey(), "disks|memory");
    collector.removeSelectionKeyItem("disks");
    EXPECT_EQ(collector.selectionKey(), "memory");
    collector.removeSelectionKeyItem("memory");
    // Null, not an empty string, stands for no selection. Removing an absent key and setting an
    // empty string must both end there too.
    EXPECT_TRUE(collector.selectionKey().isNull());
    collector.removeSelectionKeyItem("memory");
    EXPECT_TRUE(collector.selectionKey().isNull());
    collector.setSelectionKey("");
    EXPECT_TRUE(collector.selectionKey().isNull());
}

TEST(CollectorItems, TemporaryItemsAreFoundOnlyWhenAskedFor) {
    ItemCollector collector;
    // The true argument creates a temporary item for a missing key. A plain itemWithKey() then
    // hides it, while findItem() still returns it.
    auto temporary = collector.itemWithKey("5", true);
    ASSERT_TRUE(temporary);
    EXPECT_TRUE(temporary->temporary);
    EXPECT_EQ(temporary->parent, &collector);
    EXPECT_EQ(collector.itemWithKey("5"), nullptr);
    EXPECT_EQ(collector.findItem("5"), temporary);

    // Asking for a permanent item turns the temporary one into it, so pointers taken earlier still
    // refer to the listed item and no second entry appears. The key is a separately built string,
    // so the match is by content.
    auto permanent = collector.newItemWithKey(QString::number(5));
    EXPECT_EQ(permanent, temporary);
    EXPECT_FALSE(permanent->temporary);
    EXPECT_EQ(collector.itemWithKey("5"), permanent);
    EXPECT_EQ(collector.items().size(), 1u);
}

TEST(CollectorItems, ACollectorWithoutItemClassMakesNoItems) {
    RingCollector collector;
    // Without an item class both creating calls return null, and no empty entry may be left in the
    // list.
    EXPECT_EQ(collector.newItemWithKey("x"), nullptr);
    EXPECT_EQ(collector.itemWithKey("x", true), nullptr);
    EXPECT_TRUE(collector.items().empty());
}

TEST(CollectorItems, RemovingOldItemsAnswersWhetherAnyWent) {
    ItemCollector collector;
    auto a = collector.newItemWithKey("a");
    auto b = collector.newItemWithKey("b");
    a->exists = b->exists = true;
    EXPECT_FALSE(collector.removeOldItems());
    EXPECT_EQ(collector.items().size(), 2u);
    // Clearing exists marks the item for removal. The test still holds it afterwards, so it can
    // check that the parent was cleared.
    a->exists = false;
    EXPECT_TRUE(collector.removeOldItems());
    ASSERT_EQ(collector.items().size(), 1u);
    EXPECT_EQ(a->parent, nullptr);
}

class RankedItem : public StatCollectorItem {
public:
    RankedItem() : StatCollectorItem(0) {}
    int rank = 0;
    int sort(const StatCollectorItem& other) const override {
        // A negative result puts this item first, so lower ranks lead. The cast requires the other
        // item to be a RankedItem too, which createItem() below ensures.
        return rank - static_cast<const RankedItem&>(other).rank;
    }
};

class RankedCollector : public StatCollector {
public:
    RankedCollector() : StatCollector("ranked", 0, 2) {}

protected:
    std::shared_ptr<StatCollectorItem> createItem() const override { return std::make_shared<RankedItem>(); }
};

TEST(CollectorItems, SortingIsStable) {
    // The base order treats every pair as equal and keeps creation order.
    ItemCollector plain;
    for (const char* key : {"c", "a", "b"})
        plain.newItemWithKey(key);
    plain.sort();
    EXPECT_EQ(plain.items()[0]->key, "c");
    EXPECT_EQ(plain.items()[2]->key, "b");

    RankedCollector ranked;
    // There are two pairs of equal rank: y and w must lead in creation order, followed by x and z.
    // An unstable sort could swap either pair.
    const std::pair<const char*, int> ranks[] = {{"x", 2}, {"y", 1}, {"z", 2}, {"w", 1}};
    for (auto [key, rank] : ranks)
        static_cast<RankedItem&>(*ranked.newItemWithKey(key)).rank = rank;
    ranked.sort();
    QStringList order;
    for (const auto& item : ranked.items())
        order << item->key;
    EXPECT_EQ(order, (QStringList{"y", "w", "x", "z"}));
}

TEST(CollectorItems, DelegatesAreAddedOnce) {
    ItemCollector collector;
    DelegateRecorder delegate;
    collector.addDelegate(&delegate);
    collector.addDelegate(&delegate);
    EXPECT_EQ(collector.delegates().size(), 1u);
    auto item = collector.newItemWithKey("a");
    item->checkDynamicallyLoadedValues(6);
    // The second call must not notify again. The single entry in calls shows that, and also that
    // adding the delegate twice registered it once.
    item->checkDynamicallyLoadedValues(6);
    EXPECT_EQ(delegate.calls, std::vector<std::string>{"loaded:items:a"});
    collector.removeDelegate(&delegate);
    EXPECT_TRUE(collector.delegates().empty());
}

} // namespace
