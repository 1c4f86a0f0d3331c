// Finding items and disks by BSD name and by key across the disk, network and sensor collectors.
#include "TestCollectors.h"
#include "collectors/CoreStorageStatCollector.h"
#include "collectors/DiskActivityStatCollector.h"
#include "collectors/DisksStatCollector.h"
#include "collectors/NetworkStatCollector.h"
#include "collectors/RaidStatCollector.h"
#include "collectors/SMARTStatCollector.h"
#include "collectors/SensorsStatCollector.h"
#include "collectors/SoftRAIDStatCollector.h"

#include <gtest/gtest.h>

namespace {

// Two items with the BSD name "disk7", the temporary one first: the key of the one the lookup finds. Names
// that no item has, and no name, find nothing.
template <typename Collector, typename Item>
QString foundByBSD(std::shared_ptr<Item> (Collector::*lookup)(const QString&) const) {
    // Collector and Item are both deduced from the member pointer, so a caller names only the
    // lookup. Every call starts with a collector of its own.
    Collector collector;
    // The order matters: a lookup that takes the first match answers "temporary", and one that
    // passes over temporary items answers "permanent".
    for (const char* key : {"temporary", "permanent"}) {
        auto item = std::static_pointer_cast<Item>(collector.newItemWithKey(key));
        item->bsd = "disk7";
        item->temporary = QByteArray(key) == "temporary";
    }
    EXPECT_EQ((collector.*lookup)("disk8"), nullptr);
    // "disk" is the beginning of "disk7", so this fails for a lookup that accepts partial names.
    EXPECT_EQ((collector.*lookup)("disk"), nullptr);
    EXPECT_EQ((collector.*lookup)(QString()), nullptr);
    const auto found = (collector.*lookup)("disk7");
    return found ? found->key : QString();
}

// Volumes and SMART drives skip the temporary item. The other five lookups return the first item
// with the name, temporary or not.
TEST(DiskLookups, ByBSDNameVolumesAndDrivesPassOverTemporaryItems) {
    EXPECT_EQ(foundByBSD(&DisksStatCollector::itemWithBSD), "permanent");
    EXPECT_EQ(foundByBSD(&SMARTStatCollector::itemWithBSD), "permanent");
    EXPECT_EQ(foundByBSD(&DiskActivityStatCollector::itemWithBSD), "temporary");
    EXPECT_EQ(foundByBSD(&RaidStatCollector::itemWithBSD), "temporary");
    EXPECT_EQ(foundByBSD(&SoftRAIDStatCollector::itemWithBSD), "temporary");
    EXPECT_EQ(foundByBSD(&CoreStorageStatCollector::itemWithBSD), "temporary");
    EXPECT_EQ(foundByBSD(&NetworkStatCollector::interfaceWithName), "temporary");
}

// Starts each test with the same RAID and CoreStorage sets, fed in as replies. The registry is
// assigned before the first reply, which needs it to make the collectors.
struct Sets : ReplyDriver {
    Sets() {
        registry = &CollectorRegistry::standard();
        // Sets r1 and r3 share the name disk4, member s2 has no BSD name, and r4 has none itself
        // although its member has one. The lookups have to cope with each of these.
        live("raid", R"(<item key="r1" bsd="disk4" status="Online">
                          <a key="s1" bsd="disk1s2" status="Online"/><a key="s2" status="Online"/>
                          <a key="s3" bsd="disk2s2" status="Online"/></item>
                        <item key="r2" bsd="disk5" status="Degraded"><a key="s4" bsd="disk3s2" status="Failed"/></item>
                        <item key="r3" bsd="disk4" status="Online"><a key="s5" bsd="disk9s1" status="Online"/></item>
                        <item key="r4" status="Online"><a key="s6" bsd="disk11s1" status="Online"/></item>)");
        // The same situations for CoreStorage: g1 and g2 share disk6, g3 has only a nameless
        // member, and g4 is nameless itself.
        live("corestorage", R"(<item key="g1" bsd="disk6"><a key="A" bsd="disk0s2"/><a key="B"/></item>
                               <item key="g2" bsd="disk6"><a key="C" bsd="disk1s2"/></item>
                               <item key="g3" bsd="disk8"><a key="D"/></item>
                               <item key="g4"><a key="E" bsd="disk12s1"/></item>)");
    }
    // The assertion is in a method of its own because ASSERT_TRUE returns from the function around
    // it, which a constructor does not allow. A failure ends this call only, and the constructor
    // goes on.
    void live(const std::string& type, const std::string& children) {
        ASSERT_TRUE(reply("<ovk><stat type=\"" + type + "\" interval=\"0\">" + children + "</stat></ovk>"));
    }
};

// The answer joins the members of all sets bearing the name, in the order they were reported. For
// disk4 that is disk1s2 and disk2s2 from r1, then disk9s1 from r3, with the nameless s2 left out.
TEST(DiskLookups, DisksOfASetAreItsMembersNamesInOrder) {
    Sets d;
    auto* raid = d.get<RaidStatCollector>();
    auto* coreStorage = d.get<CoreStorageStatCollector>();
    struct Case {
        const char* bsd;
        QStringList raid;
        QStringList coreStorage;
    };
    // The name asked for is the set's, so "disk1s2", which is only a member, gives nothing. The
    // empty name must not match the nameless sets r4 and g4, or disk11s1 and disk12s1 would turn
    // up.
    const Case cases[] = {
        {"disk4", {"disk1s2", "disk2s2", "disk9s1"}, {}},
        {"disk5", {"disk3s2"}, {}},
        {"disk6", {}, {"disk0s2", "disk1s2"}},
        {"disk8", {}, {}}, // members without a name give nothing
        {"disk1s2", {}, {}},
        {"", {}, {}}, // a set without a name has no empty one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bsd);
        EXPECT_EQ(raid->disksForBSDKey(c.bsd), c.raid);
        EXPECT_EQ(coreStorage->disksForBSDKey(c.bsd), c.coreStorage);
    }
    EXPECT_TRUE(raid->disksForBSDKey(QString()).isEmpty());
    EXPECT_TRUE(coreStorage->disksForBSDKey(QString()).isEmpty());
}

// Goes the other way, from a member to its set, and accepts part of the member's name. An item
// answers for its own members, while the collector asks across all its sets.
TEST(DiskLookups, ASliceNamesTheSetItBelongsTo) {
    Sets d;
    auto* raid = d.get<RaidStatCollector>();
    const auto r1 = std::static_pointer_cast<RaidStatCollectorItem>(raid->findItem("r1"));
    struct Case {
        QString slice;
        QString partition; // of the first set
        QString status;    // of the first set
        QString anySet;    // the collector's answer
    };
    // "disk1" is found in r1's member disk1s2 and gives disk4. "disk3" is only in r2, so r1
    // answers null and the collector disk5. "disk" fits every named member, and the first set
    // wins. Empty and null names have to be refused, since an empty string is part of every name.
    const Case cases[] = {
        {"disk1", "disk4", "Online", "disk4"},        {"disk2s2", "disk4", "Online", "disk4"},
        {"disk3", QString(), QString(), "disk5"},     {"disk", "disk4", "Online", "disk4"},
        {"disk7", QString(), QString(), QString()},   {"", QString(), QString(), QString()},
        {QString(), QString(), QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slice.toStdString());
        EXPECT_EQ(r1->partitionForSlice(c.slice), c.partition);
        // QString compares null and empty as equal, so whether the answer is null has to be
        // checked separately.
        EXPECT_EQ(r1->partitionForSlice(c.slice).isNull(), c.partition.isNull());
        EXPECT_EQ(r1->statusForSlice(c.slice), c.status);
        EXPECT_EQ(raid->partitionForSlice(c.slice), c.anySet);
        EXPECT_EQ(raid->partitionForSlice(c.slice).isNull(), c.anySet.isNull());
    }
}

// Removes the slice part from a BSD name. "disk" itself contains an "s", so cutting at the first
// one would leave "di". "sda1" starts with one and is to come back unchanged.
TEST(DiskLookups, RootDiskOfASliceName) {
    const std::pair<QString, QString> cases[] = {
        {"disk2s3", "disk2"},   {"disk10s1", "disk10"}, {"disk2", "disk2"},
        {"disk", "disk"},       {"sda1", "sda1"},       {"", ""},
        {QString(), QString()},
    };
    for (const auto& [name, root] : cases) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(SoftRAIDStatCollector::rootBSDDiskForKey(name), root);
        EXPECT_EQ(SoftRAIDStatCollector::rootBSDDiskForKey(name).isNull(), root.isNull());
    }
}

// A sensor is looked up by its key first and by its alternate key only when no key matches.
TEST(DiskLookups, SensorKeysFallBackToAlternateKeys) {
    ReplyDriver d;
    d.registry = &CollectorRegistry::standard();
    ASSERT_TRUE(d.reply(R"(<ovk><stat type="sensors" interval="0">
                             <item uuid="a" n="CPU"/><item uuid="b" n="GPU"/><item uuid="c" n="Fan"/>
                           </stat></ovk>)"));
    auto* sensors = d.get<SensorsStatCollector>();
    sensors->findItem("b")->alternateKey = "TG0P";
    // The third sensor's alternate key is the first sensor's key, so looking up "a" shows which of
    // the two takes precedence.
    sensors->findItem("c")->alternateKey = "a";
    // The call goes through the base class to reach the overload with a second argument, because
    // an itemWithKey declared in a derived class hides the base's overloads. It leaves a temporary
    // item "t" behind.
    static_cast<StatCollector*>(sensors)->itemWithKey("t", true);
    const std::pair<QString, const char*> cases[] = {
        {"a", "a"},                           // the key wins over another sensor's alternate key
        {"TG0P", "b"},        {"t", nullptr}, // a temporary sensor is not found, as by the base lookup
        {"missing", nullptr}, {"", nullptr},  // no alternate key is an empty one
        {QString(), nullptr},
    };
    for (const auto& [key, expected] : cases) {
        SCOPED_TRACE(key.toStdString());
        const auto found = sensors->itemWithKey(key);
        // "none" stands for a missing item on both sides, so a failed lookup shows up as a
        // readable mismatch.
        EXPECT_EQ(found ? found->key.toStdString() : "none", expected ? expected : "none");
    }
}

} // namespace
