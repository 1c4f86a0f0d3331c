/*
 * Sends handwritten XML replies to fresh collectors through a ReplyDriver and then checks which
 * attributes ended up in the items' fields. Table cases go through run, which gives each case its
 * own driver, sends its replies in order and calls its check once at the end. The checks fetch
 * items through small typed lookups built on one template. The interval attribute of a reply
 * decides much of the outcome: 0 is a live report, and the other values used here are history,
 * which most of these item types ignore and drives do not.
 */
#include "TestCollectors.h"
#include "collectors/BatteryStatCollector.h"
#include "collectors/CPUStatCollector.h"
#include "collectors/DiskActivityStatCollector.h"
#include "collectors/DisksStatCollector.h"
#include "collectors/NetworkStatCollector.h"
#include "collectors/SMARTStatCollector.h"
#include "collectors/SensorsStatCollector.h"
#include "collectors/UptimeStatCollector.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// One "stat" element of a type and mode around the given children.
std::string stat(const std::string& type, int mode, const std::string& children) {
    // The children are pasted in unescaped, so they must already be well-formed XML, and an
    // ampersand meant to reach the collector as an entity has to be written doubly escaped.
    return "<ovk><stat type=\"" + type + "\" interval=\"" + std::to_string(mode) + "\">" + children +
           "</stat></ovk>";
}

// Gives null when the driver has no such collector, when the key is not held or when the item is
// of another type. Checks that dereference the result directly therefore rely on their replies
// having created the item.
template <typename Item, typename Collector> std::shared_ptr<Item> item(ReplyDriver& d, const char* key) {
    auto* collector = d.get<Collector>();
    return collector ? std::dynamic_pointer_cast<Item>(collector->findItem(key)) : nullptr;
}

auto network(ReplyDriver& d, const char* key) {
    return item<NetworkStatCollectorItem, NetworkStatCollector>(d, key);
}
auto sensor(ReplyDriver& d, const char* key) {
    return item<SensorStatCollectorItem, SensorsStatCollector>(d, key);
}
auto volume(ReplyDriver& d, const char* key) {
    return item<DiskStatCollectorItem, DisksStatCollector>(d, key);
}
auto disk(ReplyDriver& d, const char* key) {
    return item<DiskActivityStatCollectorItem, DiskActivityStatCollector>(d, key);
}
auto drive(ReplyDriver& d, const char* key) {
    return item<SMARTStatCollectorItem, SMARTStatCollector>(d, key);
}

struct Update {
    const char* name;
    // Replies in order; the check runs after the last.
    std::vector<std::string> replies;
    // Runs against the same driver that took the replies. A failed ASSERT inside it leaves only
    // this check, so the following cases still run.
    std::function<void(ReplyDriver&)> check;
};

// A reply that the driver refuses ends the whole table, not just its case, because the ASSERT
// returns from this function.
void run(const std::vector<Update>& updates) {
    for (const Update& update : updates) {
        SCOPED_TRACE(update.name);
        ReplyDriver driver;
        // Must be set before the first reply: no case adds a collector itself, so the ones the
        // checks look up come from this registry by the stat's type.
        driver.registry = &CollectorRegistry::standard();
        for (const std::string& reply : update.replies)
            ASSERT_TRUE(driver.reply(reply)) << reply;
        update.check(driver);
    }
}

TEST(ItemUpdates, NetworkInterfacesTakeLiveReportsOnly) {
    run({
        {"an element without uuid and name is the aggregate",
         {stat("network", 0, R"(<item samples="1"><s id="1" d="5"/></item>)")},
         [](ReplyDriver& d) {
             auto all = network(d, "_all");
             ASSERT_TRUE(all);
             EXPECT_EQ(all->name, "All Interfaces");
         }},
        {"addresses are kept once each, in order of first arrival",
         {stat("network", 0, R"(<item uuid="en0" name="Ethernet" ip="10.0.0.2,fe80::1,10.0.0.2"/>)"),
          stat("network", 0, R"(<item uuid="en0" name="Ethernet" ip="10.0.0.3"/>)"),
          stat("network", 0, R"(<item uuid="en0" name="Ethernet" ip="fe80::1,10.0.0.3"/>)"),
          stat("network", 0, R"(<item uuid="en0" name="Ethernet" ip="fe80::4,10.0.0.3"/>)")},
         [](ReplyDriver& d) {
             auto en0 = network(d, "en0");
             EXPECT_EQ(en0->ipv4, QStringList({"10.0.0.2", "10.0.0.3"}));
             EXPECT_EQ(en0->ipv6, QStringList({"fe80::1", "fe80::4"}));
             // The first IPv4 address is preferred over any IPv6 one.
             EXPECT_EQ(en0->ipAddress(), "10.0.0.2");
         }},
        {"empty or absent addresses add no entry",
         {stat("network", 0, R"(<item uuid="en0" ip=""/>)"), stat("network", 0, R"(<item uuid="en0"/>)"),
          stat("network", 0, R"(<item uuid="en0" ip=",fe80::2,"/>)")},
         [](ReplyDriver& d) {
             auto en0 = network(d, "en0");
             EXPECT_TRUE(en0->ipv4.isEmpty());
             // Without an IPv4 address the first IPv6 one is used. The empty parts on both sides
             // of the commas in ",fe80::2," are skipped, or an empty entry would come first.
             EXPECT_EQ(en0->ipAddress(), "fe80::2");
         }},
        {"a live element without mac or bsd clears them",
         {stat("network", 0, R"(<item uuid="en0" mac="aa:bb" bsd="en0"/>)"),
          stat("network", 0, R"(<item uuid="en0" name="Wi-Fi"/>)")},
         [](ReplyDriver& d) {
             // isNull is stricter than isEmpty: an absent attribute must leave a null string, not
             // an empty one.
             auto en0 = network(d, "en0");
             EXPECT_TRUE(en0->mac.isNull());
             EXPECT_TRUE(en0->bsd.isNull());
             EXPECT_EQ(en0->name, "Wi-Fi");
             EXPECT_EQ(en0->ipAddress(), "");
         }},
        {"a history element changes nothing",
         {stat("network", 0, R"(<item uuid="en0" name="Ethernet" mac="aa:bb" ip="10.0.0.2"/>)"),
          stat("network", 2,
               R"(<item uuid="en0" name="Other" ip="10.9.9.9" samples="1"><s id="3"/></item>)")},
         [](ReplyDriver& d) {
             auto en0 = network(d, "en0");
             EXPECT_EQ(en0->name, "Ethernet");
             EXPECT_EQ(en0->mac, "aa:bb");
             EXPECT_EQ(en0->ipv4, QStringList{"10.0.0.2"});
         }},
    });
}

// The default flag goes by the presence of d and not by its value: d="0" sets it, and a later live
// element without d leaves it set. A name is different, since an element that carries none clears
// it.
TEST(ItemUpdates, SensorsTakeLiveReportsOnly) {
    run({
        {"uuid keys a sensor before its name, the name keys it otherwise",
         {stat("sensors", 0, R"(<item uuid="TC0P" n="CPU Proximity"/><item n="Fan 1"/>)")},
         [](ReplyDriver& d) {
             ASSERT_TRUE(sensor(d, "TC0P"));
             EXPECT_EQ(sensor(d, "TC0P")->name, "CPU Proximity");
             ASSERT_TRUE(sensor(d, "Fan 1"));
         }},
        {"name wins over n; names stay as sent",
         {stat("sensors", 0,
               R"(<item uuid="a" name="R&amp;amp;D" n="other" type="2" low="10.5" high="80"/>)")},
         [](ReplyDriver& d) {
             auto a = sensor(d, "a");
             // The XML parser turns the sent &amp;amp; into &amp; and the sensor stores that as it
             // is. Volumes decode one level more.
             EXPECT_EQ(a->name, "R&amp;D");
             EXPECT_EQ(a->type, 2);
             EXPECT_EQ(a->lowestRecordedValue, 10.5);
             EXPECT_EQ(a->highestRecordedValue, 80);
         }},
        {"a default sensor stays one",
         {stat("sensors", 0, R"(<item uuid="a" n="A" d="0"/>)"),
          stat("sensors", 0, R"(<item uuid="a" n="A"/>)")},
         [](ReplyDriver& d) { EXPECT_TRUE(sensor(d, "a")->defaultSensor); }},
        {"an element with neither name clears it",
         {stat("sensors", 0, R"(<item uuid="a" n="A"/>)"), stat("sensors", 0, R"(<item uuid="a"/>)")},
         [](ReplyDriver& d) { EXPECT_TRUE(sensor(d, "a")->name.isNull()); }},
        {"a history element changes nothing",
         {stat("sensors", 0, R"(<item uuid="a" n="A" type="1" low="3" high="9"/>)"),
          stat("sensors", 3, R"(<item uuid="a" n="B" type="4" low="1" high="99" d="1"/>)")},
         [](ReplyDriver& d) {
             auto a = sensor(d, "a");
             EXPECT_EQ(a->name, "A");
             EXPECT_EQ(a->type, 1);
             EXPECT_EQ(a->lowestRecordedValue, 3);
             EXPECT_EQ(a->highestRecordedValue, 9);
             // The history element carries d, which in a live one would have set the flag for
             // good.
             EXPECT_FALSE(a->defaultSensor);
         }},
    });
    // An item that no reply has touched starts at -1, which tells it apart from a recorded 0.
    EXPECT_EQ(SensorStatCollectorItem().lowestRecordedValue, -1);
}

TEST(ItemUpdates, VolumesTakeLiveReportsOnly) {
    run({
        {"a missing or empty name is the default text",
         {stat("disks", 0, R"(<item uuid="a"/><item uuid="b" n=""/><item uuid="c" name=""/>)")},
         [](ReplyDriver& d) {
             for (const char* key : {"a", "b", "c"})
                 EXPECT_EQ(volume(d, key)->name, "Unknown Disk") << key;
         }},
        {"names are decoded once; n wins over name",
         {stat(
             "disks", 0,
             R"(<item uuid="a" n="Tom &amp;amp; Jerry&amp;apos;s &amp;lt;HD&amp;gt; &amp;quot;x&amp;quot;" name="no"/>
                  <item uuid="b" name="&amp;amp;lt;"/>)")},
         [](ReplyDriver& d) {
             // Two layers are undone here: the XML parser makes &amp;apos; into &apos;, and the
             // volume then makes that an apostrophe.
             EXPECT_EQ(volume(d, "a")->name, "Tom & Jerry's <HD> \"x\"");
             // Guards against decoding twice. The parser leaves &amp;lt; and one pass gives &lt;,
             // while replacing &amp; first and &lt; afterwards would wrongly end at a bare <.
             EXPECT_EQ(volume(d, "b")->name, "&lt;");
         }},
        {"boot makes the path /, the first mount path and label stay",
         {stat(
              "disks", 0,
              R"(<item uuid="root" boot="1" mount="/Volumes/X"/><item uuid="v" mount="/Volumes/A" label="A"/>)"),
          stat("disks", 0, R"(<item uuid="root" boot="1"/><item uuid="v" mount="/Volumes/B" label="B"/>)")},
         [](ReplyDriver& d) {
             // The boot flag overrides the mount path sent in the same element.
             EXPECT_EQ(volume(d, "root")->path, "/");
             EXPECT_EQ(volume(d, "v")->path, "/Volumes/A");
             EXPECT_EQ(volume(d, "v")->label, "A");
         }},
        {"sizes come only with sizes set; type and bsd follow every report",
         {stat(
              "disks", 0,
              R"(<item uuid="v" sizes="1" s-app="1" s-audio="2" s-backup="3" s-movies="4" s-other="5" s-photos="6" type="2" bsd="disk2s1"/>)"),
          stat("disks", 0, R"(<item uuid="v" sizes="0" s-app="100"/>)")},
         [](ReplyDriver& d) {
             // The second reply has sizes="0", so its s-app of 100 is not taken and the six
             // figures of the first reply stay, although hasSizes itself turns false. Type and bsd
             // have no such memory: left out, they fall back to 0 and null.
             auto v = volume(d, "v");
             EXPECT_FALSE(v->hasSizes);
             EXPECT_EQ(v->sizesApps, 1);
             EXPECT_EQ(v->sizesAudio, 2);
             EXPECT_EQ(v->sizesBackups, 3);
             EXPECT_EQ(v->sizesMovies, 4);
             EXPECT_EQ(v->sizesOther, 5);
             EXPECT_EQ(v->sizesPhotos, 6);
             EXPECT_EQ(v->type, 0);
             EXPECT_TRUE(v->bsd.isNull());
         }},
        {"a history element changes nothing",
         {stat("disks", 0, R"(<item uuid="v" n="Data" type="2" bsd="disk2s1" sizes="1" s-app="1"/>)"),
          stat("disks", 1,
               R"(<item uuid="v" n="Other" boot="1" type="5" sizes="0" samples="1"><s id="2"/></item>)")},
         [](ReplyDriver& d) {
             auto v = volume(d, "v");
             EXPECT_EQ(v->name, "Data");
             // Still null although the history element has boot="1", so the boot rule is also
             // limited to live reports.
             EXPECT_TRUE(v->path.isNull());
             EXPECT_EQ(v->type, 2);
             EXPECT_EQ(v->bsd, "disk2s1");
             EXPECT_TRUE(v->hasSizes);
         }},
    });
}

TEST(ItemUpdates, DiskDevicesKeepTheirFirstNameAndMounts) {
    run({
        {"n wins over name, names stay as sent, mounts split at commas",
         {stat("diskactivity", 0,
               R"(<item uuid="d0" bsd="disk0" n="A &amp;amp; B" name="no" mounts="Macintosh HD,Data"/>)")},
         [](ReplyDriver& d) {
             auto d0 = disk(d, "d0");
             // Only the XML parser's decoding applies, so the entity stays in the name, unlike for
             // volumes.
             EXPECT_EQ(d0->name, "A &amp; B");
             EXPECT_EQ(d0->mounts, QStringList({"Macintosh HD", "Data"}));
         }},
        {"later names and mount lists are ignored; bsd follows",
         {stat("diskactivity", 0, R"(<item uuid="d0" bsd="disk0" name="First" mounts="A"/>)"),
          stat("diskactivity", 0, R"(<item uuid="d0" n="Second" mounts="B,C"/>)")},
         [](ReplyDriver& d) {
             auto d0 = disk(d, "d0");
             // The stored name stays even though the later one comes as n, which wins over name
             // only within one element.
             EXPECT_EQ(d0->name, "First");
             EXPECT_EQ(d0->mounts, QStringList{"A"});
             EXPECT_TRUE(d0->bsd.isNull());
         }},
        {"a history element changes nothing",
         {stat("diskactivity", 0, R"(<item uuid="d0" bsd="disk0"/>)"),
          stat("diskactivity", 4, R"(<item uuid="d0" bsd="disk9" n="X" mounts="Y"/>)")},
         [](ReplyDriver& d) {
             auto d0 = disk(d, "d0");
             EXPECT_EQ(d0->bsd, "disk0");
             // Name and mounts were still unset, so keeping the first value would not have stopped
             // "X" and "Y". Only the reply's mode did.
             EXPECT_TRUE(d0->name.isNull());
             EXPECT_TRUE(d0->mounts.isEmpty());
         }},
    });
}

TEST(ItemUpdates, DrivesTakeEveryMode) {
    run({
        {"status reads as a flag",
         {stat("smart", 0, R"(<item uuid="a" status="1"/><item uuid="b" status="0"/><item uuid="c"/>)")},
         [](ReplyDriver& d) {
             EXPECT_TRUE(drive(d, "a")->overallStatus);
             EXPECT_FALSE(drive(d, "b")->overallStatus);
             EXPECT_FALSE(drive(d, "c")->overallStatus);
         }},
        {"a history element updates the drive too",
         {stat("smart", 0, R"(<item uuid="a" name="Old" bsd="disk0" status="1"/>)"),
          stat("smart", 5, R"(<item uuid="a" name="New" status="0"/>)")},
         [](ReplyDriver& d) {
             // History elements are applied in full here, including what they leave out: the
             // missing bsd clears the one from the live reply. The name attribute is stored as the
             // model.
             auto a = drive(d, "a");
             EXPECT_EQ(a->model, "New");
             EXPECT_TRUE(a->bsd.isNull());
             EXPECT_FALSE(a->overallStatus);
         }},
        {"the newest sample held is -1 without drives, else the drives' smallest",
         {stat("smart", 0, R"(<item uuid="a"/>)")},
         [](ReplyDriver& d) {
             EXPECT_EQ(SMARTStatCollector().lowestSampleForStorageType(0), -1);
             // One drive that holds no samples counts as 0, so -1 is left for a collector with no
             // drives.
             EXPECT_EQ(d.get<SMARTStatCollector>()->lowestSampleForStorageType(0), 0);
         }},
    });
}

TEST(ItemUpdates, ProcessorCountsAndUptime) {
    // One driver serves the whole test, so each reply builds on the state that the earlier ones
    // left.
    ReplyDriver d;
    d.registry = &CollectorRegistry::standard();
    d.reply(R"(<ovk><stat type="uptime" interval="0"/></ovk>)");
    // A reply without u reads as 0, while a collector that has had no reply stays at -1.
    EXPECT_EQ(d.get<UptimeStatCollector>()->uptime, 0) << "a reply without u";
    EXPECT_EQ(UptimeStatCollector().uptime, -1);

    d.reply(R"(<ovk><stat type="cpu" interval="0" tasks="312" threads="1204"/>
                  <stat type="uptime" interval="3" u="86400.5"/></ovk>)");
    EXPECT_EQ(d.get<UptimeStatCollector>()->uptime, 86400.5) << "any interval";
    d.reply(R"(<ovk><stat type="cpu" interval="1" tasks="1" threads="2"/></ovk>)");
    // The reply just before had interval 1, so its counts of 1 and 2 were ignored and the live
    // ones remain. Uptime, by contrast, was taken from interval 3.
    EXPECT_EQ(d.get<CPUStatCollector>()->taskCount, 312);
    EXPECT_EQ(d.get<CPUStatCollector>()->threadCount, 1204);
    d.reply(R"(<ovk><stat type="cpu" interval="0" tasks="99999999999"/></ovk>)");
    // 99999999999 does not fit in 32 bits and is held at the maximum of 2147483647. Plain
    // truncation would have given 1215752191.
    EXPECT_EQ(d.get<CPUStatCollector>()->taskCount, INT32_MAX);
    // A live reply without threads resets the count to 0 instead of keeping 1204.
    EXPECT_EQ(d.get<CPUStatCollector>()->threadCount, 0);
}

TEST(ItemUpdates, BatteriesTakeLiveReportsOnly) {
    ReplyDriver d;
    // Added by hand, so this test sets no registry, and the reference gives direct access to the
    // collector.
    auto& batteries = d.add<BatteryStatCollector>();
    d.reply(stat("battery", 0,
                 R"(<item uuid="b0" name="InternalBattery" source="1" time="95" state="2" condition="0"
                          cycles="412" type="1" health="0.87" percentage="64.5"/>)"));
    d.reply(stat("battery", 2, R"(<item uuid="b0" name="Other" percentage="1" cycles="1"/>)"));
    auto b0 = std::dynamic_pointer_cast<BatteryStatCollectorItem>(batteries.findItem("b0"));
    ASSERT_TRUE(b0);
    EXPECT_EQ(b0->name, "InternalBattery");
    EXPECT_EQ(b0->source, 1);
    EXPECT_EQ(b0->time, 95);
    EXPECT_EQ(b0->state, 2);
    EXPECT_EQ(b0->condition, 0);
    EXPECT_EQ(b0->cycles, 412);
    EXPECT_EQ(b0->type, 1);
    // Exact equality holds because the text and the literal round to the same double. A field of
    // type float would fail here.
    EXPECT_EQ(b0->health, 0.87);
    EXPECT_EQ(b0->percentage, 64.5);
    // The history reply changed no field of the battery, yet the collector still counts its
    // interval as updated.
    EXPECT_TRUE(batteries.updatedForInterval(2));
}

} // namespace
