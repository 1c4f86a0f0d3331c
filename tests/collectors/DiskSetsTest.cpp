/*
 * Feeds successive XML replies to the RAID, SoftRAID, CoreStorage and disk info collectors and
 * checks what a later reply does to items made by an earlier one. The driver keeps its collectors
 * throughout a test, so an item fetched once shows the effect of the replies that follow. Interval
 * 0 marks a live report, and the set collectors ignore the set data in other intervals. Live
 * member lists are treated differently: RAID rebuilds them, SoftRAID adds to them, and CoreStorage
 * replaces the list but reuses the member objects. Disk descriptions are read when the session
 * changes.
 */
#include "TestCollectors.h"
#include "collectors/CoreStorageStatCollector.h"
#include "collectors/DiskInfoStatCollector.h"
#include "collectors/RaidStatCollector.h"
#include "collectors/SoftRAIDStatCollector.h"

#include <gtest/gtest.h>

namespace {

struct Replies : ReplyDriver {
    Replies() { registry = &CollectorRegistry::standard(); }

    // The session is fixed at 7, so a second reply for the same type belongs to the session
    // already known. A failed assertion ends only this call, not the test that made it.
    void live(const std::string& type, const std::string& children, int mode = 0) {
        ASSERT_TRUE(reply("<ovk><stat type=\"" + type + "\" interval=\"" + std::to_string(mode) +
                          "\" session=\"7\">" + children + "</stat></ovk>"));
    }
    // Gives null when the collector does not exist, the key is unknown or the item is of another
    // class.
    template <typename Item, typename Collector> std::shared_ptr<Item> item(const char* key) {
        auto* collector = get<Collector>();
        return collector ? std::dynamic_pointer_cast<Item>(collector->findItem(key)) : nullptr;
    }
};

// Flattens each member to key/bsd/status so that whole lists can be compared. A missing BSD name
// leaves the middle empty, as in "s2//Online".
std::vector<std::string> raidMembers(const RaidStatCollectorItem& set) {
    std::vector<std::string> members;
    for (const auto& m : set.members)
        members.push_back(m.key.toStdString() + "/" + m.bsd.toStdString() + "/" + m.status.toStdString());
    return members;
}

TEST(DiskSets, RaidMembersAreRebuiltFromEachLiveReport) {
    Replies d;
    // Members need a key and a status: s3 has no status and the last one no key, so both are
    // dropped. A missing BSD name does not matter, and s2 stays.
    d.live("raid", R"(<item key="r1" bsd="disk4" status="Online">
                        <a key="s1" bsd="disk1s2" status="Online"/><a key="s2" status="Online"/>
                        <a key="s3" bsd="disk3s2"/><a bsd="disk5s2" status="Online"/></item>)");
    auto set = d.item<RaidStatCollectorItem, RaidStatCollector>("r1");
    ASSERT_TRUE(set);
    EXPECT_EQ(set->bsd, "disk4");
    EXPECT_EQ(set->status, "Online");
    EXPECT_EQ(raidMembers(*set), (std::vector<std::string>{"s1/disk1s2/Online", "s2//Online"}));

    // The new list replaces the old one, so s1 and s2 are gone. The item itself stays, which is
    // why the pointer fetched earlier sees the change.
    d.live(
        "raid",
        R"(<item key="r1" bsd="disk4" status="Degraded"><a key="s9" bsd="disk9s2" status="Failed"/></item>)");
    EXPECT_EQ(set->status, "Degraded");
    EXPECT_EQ(raidMembers(*set), std::vector<std::string>{"s9/disk9s2/Failed"});

    // Interval 2 is history, so the name, the status and the missing members in it must not
    // overwrite the live state.
    d.live("raid", R"(<item key="r1" bsd="disk7" status="Offline"/>)", 2);
    EXPECT_EQ(set->bsd, "disk4");
    EXPECT_EQ(set->status, "Degraded");
    EXPECT_EQ(raidMembers(*set), std::vector<std::string>{"s9/disk9s2/Failed"})
        << "history keeps the members";
}

// Members come as a comma-separated list, and each live report adds the ones not yet known.
TEST(DiskSets, SoftRaidMembersAccumulate) {
    Replies d;
    d.live(
        "softraid",
        R"(<item key="sr" bsd="disk6" members="disk1,disk2"/><item key="other" bsd="disk6" members="disk8"/>)");
    // disk2 is already known and is not added twice, disk3 is new, and the comma at the end must
    // not produce an empty member.
    d.live(
        "softraid",
        R"(<item key="sr" bsd="disk6" members="disk2,disk3,"/><item key="other" bsd="disk6" members="disk8"/>)");
    // A history report: neither disk4 nor the new name disk9 may be taken over.
    d.live("softraid", R"(<item key="sr" bsd="disk9" members="disk4"/>)", 1);
    auto* raid = d.get<SoftRAIDStatCollector>();
    auto set = d.item<SoftRAIDStatCollectorItem, SoftRAIDStatCollector>("sr");
    EXPECT_EQ(set->members, QStringList({"disk1", "disk2", "disk3"}));
    // Both sets are called disk6, so their members are joined in the order of the sets.
    EXPECT_EQ(raid->disksForBSDKey("disk6"), QStringList({"disk1", "disk2", "disk3", "disk8"}));
    EXPECT_TRUE(raid->disksForBSDKey("disk9").isEmpty());
    EXPECT_TRUE(raid->disksForBSDKey(QString()).isEmpty());
}

TEST(DiskSets, CoreStorageMembersKeepTheirObjects) {
    Replies d;
    d.live("corestorage", R"(<item key="lvg" bsd="disk2"><a key="A" bsd="disk0s2" status="Online"/>
                               <a key="B" bsd="disk1s2" status="Online"/><a bsd="disk3s2"/></item>)");
    auto group = d.item<CoreStorageStatCollectorItem, CoreStorageStatCollector>("lvg");
    ASSERT_TRUE(group);
    ASSERT_EQ(group->members().size(), 2u);
    // Keeps the object of member B, so that the next report can be checked for updating it rather
    // than making another.
    const auto b = group->members()[1];

    // A is no longer reported and goes, B moves to the front, and C is new.
    d.live(
        "corestorage",
        R"(<item key="lvg" bsd="disk2"><a key="B" bsd="disk1s3"/><a key="C" bsd="disk4s2" status="Online"/></item>)");
    ASSERT_EQ(group->members().size(), 2u);
    EXPECT_EQ(group->members()[0], b) << "the same object, updated";
    EXPECT_EQ(b->bsd, "disk1s3");
    // The second report gives no status for B. It is cleared, not left at the earlier "Online".
    EXPECT_TRUE(b->status.isNull());
    EXPECT_EQ(group->members()[1]->key, "C");

    d.live("corestorage", R"(<item key="lvg" bsd="disk5"><a key="Z"/></item>)", 3);
    EXPECT_EQ(group->bsd, "disk2");
    EXPECT_EQ(group->members().size(), 2u) << "history keeps the members";

    // A live report without members empties the list, unlike the history report before it.
    d.live("corestorage", R"(<item key="lvg" bsd="disk2"/>)");
    EXPECT_TRUE(group->members().empty());
}

// findItem only searches, while xmlItemWithKey, used when reading a reply, makes an unknown item.
// Making one also sets childrenChanged, and asking again returns the same item.
TEST(DiskSets, SetLookupsMakeItemsOnlyWhileReading) {
    Replies d;
    d.live("raid", R"(<item key="r1"/>)");
    d.live("softraid", R"(<item key="s1"/>)");
    d.live("corestorage", R"(<item key="c1"/>)");
    for (const char* type : {"raid", "softraid", "corestorage"}) {
        SCOPED_TRACE(type);
        StatCollector& c = *d.collectors.at(type);
        EXPECT_EQ(c.findItem("unknown"), nullptr);
        EXPECT_EQ(c.items().size(), 1u);
        // Cleared first, so that the check below sees only the effect of xmlItemWithKey.
        c.childrenChanged = false;
        auto made = c.xmlItemWithKey("new");
        ASSERT_TRUE(made);
        EXPECT_TRUE(c.childrenChanged);
        EXPECT_EQ(c.xmlItemWithKey("new"), made);
    }
}

TEST(DiskSets, DiskStructureIsReadAtSessionChanges) {
    Replies d;
    // The name is the one given, or else manufacturer and model joined by a space, or whichever of
    // the two is there, or finally the key. The five disks go through these cases.
    d.live("diskinfo",
           R"(<item key="disk0" partitions="disk0s1,disk0s2" manufacturer="Acme" model="SSD 1TB" serial="S1"/>
                          <item key="disk1" model="Only Model"/><item key="disk2" name="Named" manufacturer="M"/>
                          <item key="disk3"/><item key="disk4" manufacturer="Maker" partitions="disk4"/>)");
    auto* info = d.get<DiskInfoStatCollector>();
    ASSERT_TRUE(info);
    const auto disk = [&d](const char* key) {
        return d.item<DiskInfoStatCollectorItem, DiskInfoStatCollector>(key);
    };
    auto disk0 = disk("disk0");
    EXPECT_EQ(disk0->partitions, QStringList({"disk0s1", "disk0s2"}));
    EXPECT_EQ(disk0->info.value("serial"), "S1");
    // The partitions go into a list of their own and are kept out of the info values.
    EXPECT_FALSE(disk0->info.contains("partitions"));
    EXPECT_EQ(disk0->name, "Acme SSD 1TB");
    EXPECT_EQ(disk("disk1")->name, "Only Model");
    EXPECT_EQ(disk("disk2")->name, "Named");
    EXPECT_EQ(disk("disk3")->name, "disk3");
    EXPECT_TRUE(disk("disk3")->partitions.isEmpty());
    EXPECT_EQ(disk("disk4")->name, "Maker");

    // A partition leads to its disk, and a whole disk's name leads to itself. An unknown name
    // gives null.
    EXPECT_EQ(info->physicalBSDForPartition("disk0s2"), "disk0");
    EXPECT_EQ(info->physicalBSDForPartition("disk0"), "disk0");
    EXPECT_TRUE(info->physicalBSDForPartition("disk7s1").isNull());
    EXPECT_TRUE(info->physicalBSDForPartition(QString()).isNull());
    EXPECT_EQ(info->stuctureForBSD("disk0s1").size(), 1u);
    EXPECT_TRUE(info->stuctureForBSD("disk7").empty());
    // A disk whose partition bears its own name is answered once.
    auto structure = info->stuctureForBSD("disk4");
    ASSERT_EQ(structure.size(), 1u);
    EXPECT_EQ(structure[0]->key, "disk4");

    // The same session again: a disk first seen now gets no description.
    d.live("diskinfo", R"(<item key="disk0" model="Changed"/><item key="disk5" model="Late"/>)");
    EXPECT_EQ(disk0->name, "Acme SSD 1TB");
    auto late = disk("disk5");
    // The late disk still becomes an item, but the naming step is skipped altogether, so not even
    // its key serves as a name.
    ASSERT_TRUE(late);
    EXPECT_TRUE(late->name.isNull());
    EXPECT_TRUE(late->info.isEmpty());
}

} // namespace
