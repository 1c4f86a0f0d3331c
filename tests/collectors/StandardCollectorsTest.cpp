/*
 * Follows the fifteen standard collector classes from registration through requests to parsed
 * replies. The registry is compared with a table in fetch order, and its first requests with
 * literal text for protocols 1 to 3. A data set with one element per statistic then goes through
 * ReplyDriver, which takes its collectors from that registry, and values are read back from
 * collectors and items. The last test sends a second, smaller reply to the same driver, so it
 * builds on the state the first one left: items not named again in a live element are removed and
 * the delegate is told.
 */
#include "TestCollectors.h"
#include "collectors/CPUStatCollector.h"
#include "collectors/CoreStorageStatCollector.h"
#include "collectors/DiskActivityStatCollector.h"
#include "collectors/DiskInfoStatCollector.h"
#include "collectors/DisksStatCollector.h"
#include "collectors/GPUStatCollector.h"
#include "collectors/LoadStatCollector.h"
#include "collectors/MemoryStatCollector.h"
#include "collectors/NetworkStatCollector.h"
#include "collectors/ProcessStatCollector.h"
#include "collectors/RaidStatCollector.h"
#include "collectors/SMARTStatCollector.h"
#include "collectors/SensorsStatCollector.h"
#include "collectors/ServerInfoCollector.h"
#include "collectors/SoftRAIDStatCollector.h"
#include "collectors/UptimeStatCollector.h"

#include <gtest/gtest.h>

namespace {

// storageType is 1 where the first request asks for samples on the stat element itself and 2 where
// it asks through an item element. frequency is what updateFrequencyForVersion gives for version
// 3.
struct Expected {
    const char* className;
    const char* statType;
    int storageType;
    double frequency;
};

const Expected kClasses[] = {
    {"CPUStatCollector", "cpu", 1, 2},           {"UptimeStatCollector", "uptime", 1, 2},
    {"SensorsStatCollector", "sensors", 2, 6},   {"DisksStatCollector", "disks", 2, 6},
    {"MemoryStatCollector", "memory", 1, 2},     {"DiskActivityStatCollector", "diskactivity", 2, 2},
    {"NetworkStatCollector", "network", 2, 2},   {"LoadStatCollector", "load", 1, 2},
    {"SMARTStatCollector", "smart", 2, 60},      {"DiskInfoStatCollector", "diskinfo", 2, 2},
    {"RaidStatCollector", "raid", 2, 2},         {"SoftRAIDStatCollector", "softraid", 2, 2},
    {"ServerInfoCollector", "serverinfo", 1, 0}, {"CoreStorageStatCollector", "corestorage", 2, 2},
    {"ProcessStatCollector", "processes", 2, 2},
};

TEST(StandardCollectors, FifteenClassesInFetchOrder) {
    const CollectorRegistry& registry = CollectorRegistry::standard();
    ASSERT_EQ(registry.classes().size(), std::size(kClasses));
    for (size_t i = 0; i < std::size(kClasses); ++i) {
        const Expected& expected = kClasses[i];
        const CollectorClass& c = registry.classes()[i];
        SCOPED_TRACE(expected.className);
        EXPECT_EQ(c.className, expected.className);
        EXPECT_EQ(c.statType, expected.statType);
        // The lookup has to return the address of the entry in classes(), not an equal copy, hence
        // the comparison with &c.
        EXPECT_EQ(registry.classForStatType(c.statType), &c);
        auto collector = c.create();
        EXPECT_EQ(collector->statType(), expected.statType);
        EXPECT_EQ(collector->storageType(), expected.storageType);
        // The storage type is available twice, from the class entry and from the instance it
        // creates, and the two must agree.
        EXPECT_EQ(c.storageType, expected.storageType);
        EXPECT_EQ(collector->updateFrequencyForVersion(3), expected.frequency);
    }
    for (const char* absent : {"", "battery", "gpu"})
        EXPECT_EQ(registry.classForStatType(QString(absent)), nullptr) << absent;
    // Lookup by class name gives null for an unregistered class, just as lookup by type does, so
    // callers have to expect it from both.
    EXPECT_EQ(registry.classNamed("BatteryStatCollector"), nullptr);
    EXPECT_EQ(registry.classNamed("GPUStatCollector"), nullptr);

    CollectorRegistry withGraphics;
    withGraphics.add<GPUStatCollector>("GPUStatCollector");
    EXPECT_TRUE(withGraphics.classes().empty()) << "a class without a statistic type is never registered";
}

TEST(StandardCollectors, FirstFetchAsksEveryClassAndServerInfoFromProtocolTwo) {
    // A class adds its line even when its request is empty, so one that asks for nothing shows as
    // a blank line in its place.
    const auto firstFetch = [](qint64 protocol) {
        std::string text;
        for (const CollectorClass& c : CollectorRegistry::standard().classes())
            text += describe(c.xmlRequestWithProtocol(protocol)) + "\n";
        return text;
    };
    // The text pins the attribute order too: samples comes before type for cpu, but after it for
    // serverinfo.
    const std::string common = "stat samples=0 type=cpu\n"
                               "stat samples=0 type=uptime\n"
                               "stat type=sensors [item samples=0]\n"
                               "stat type=disks [item samples=0]\n"
                               "stat samples=0 type=memory\n"
                               "stat type=diskactivity [item samples=0]\n"
                               "stat type=network [item samples=0]\n"
                               "stat samples=0 type=load\n"
                               "stat type=smart [item samples=0]\n"
                               "stat type=diskinfo [item samples=0]\n"
                               "stat type=raid [item samples=0]\n"
                               "stat type=softraid [item samples=0]\n";
    const std::string tail = "stat type=corestorage [item samples=0]\n"
                             "stat type=processes [item samples=0]\n";
    // At protocol 1 serverinfo asks for nothing, which leaves the bare line break between the two
    // parts.
    EXPECT_EQ(firstFetch(1), common + "\n" + tail);
    EXPECT_EQ(firstFetch(2), common + "stat type=serverinfo samples=0\n" + tail);
    EXPECT_EQ(firstFetch(3), firstFetch(2));

    // The other request method follows the same rule: nothing for 1, the element for 3.
    ServerInfoCollector info;
    EXPECT_TRUE(info.xmlRequestFromAttributes({1, false}).empty());
    EXPECT_EQ(describe(info.xmlRequestFromAttributes({3, true})), "stat type=serverinfo samples=0");
}

TEST(StandardCollectors, ProcessesAreAskedForOnlyThroughTheSelectionKey) {
    // The first fetch above asks for processes without a key. Later requests go through this
    // method and stay empty until a key item has been added.
    ProcessStatCollector processes;
    processes.session = 9;
    EXPECT_TRUE(processes.xmlRequestFromAttributes({3, false}).empty());
    processes.setSelectionKey("");
    EXPECT_TRUE(processes.xmlRequestFromAttributes({3, false}).empty());
    processes.addSelectionKeyItem("cpu");
    EXPECT_EQ(describe(processes.xmlRequestFromAttributes({3, false})),
              "stat type=processes session=9 [item samples=0 keys=cpu]");
    // A further item is joined to the first with a comma, so one request carries both keys.
    processes.addSelectionKeyItem("disks");
    EXPECT_EQ(describe(processes.xmlRequestFromAttributes({3, false})),
              "stat type=processes session=9 [item samples=0 keys=cpu,disks]");
}

// A first data set as an agent sends it, every statistic in one reply.
const char* const kFirstDataSet = R"(<ovk type="103">
<stat type="cpu" interval="0" id="5001" session="1700000000" samples="3" tasks="412" threads="1788">
  <s id="4999" u="12.5" s="4.25" n="0" time="1700000000"/>
  <s id="5000" u="13.0" s="5.0" n="0.5" time="1700000001"/>
  <s id="5001" u="20.0" p="6.5" n="1" time="1700000002"/>
</stat>
<stat type="uptime" interval="0" session="1700000000" u="356400.25"/>
<stat type="load" interval="0" id="5001" session="1700000000" samples="1"><s id="5001" one="1.52" fv="1.31" ff="1.05"/></stat>
<stat type="memory" interval="0" id="5001" session="1700000000" samples="1">
  <s id="5001" to="17179869184" f="2147483648" u="15032385536" w="3221225472" a="6442450944" i="5368709120" c="1073741824" pressure="1"/>
</stat>
<stat type="network" interval="0" session="1700000000">
  <item name="All Interfaces" samples="2"><s id="5000" d="1024" u="512"/><s id="5001" d="2048" u="256"/></item>
  <item uuid="en0" name="Ethernet" bsd="en0" mac="3c:22:fb:00:11:22" ip="192.168.1.20,fe80::1c2b:3a4d" samples="1"><s id="5001" d="2048" u="256"/></item>
</stat>
<stat type="sensors" interval="0" session="1700000000">
  <item uuid="TC0P" n="CPU Proximity" type="1" low="31" high="78" d="1" samples="1"><s id="101" v="45.5" p="0.41"/></item>
  <item uuid="F0Ac" n="Exhaust Fan" type="2" low="1200" high="6200" samples="1"><s id="101" v="1800" p="0.12"/></item>
</stat>
<stat type="disks" interval="0" session="1700000000">
  <item uuid="V1" n="Macintosh HD" boot="1" bsd="disk1s1" type="0" sizes="1" s-app="1e10" samples="1"><s id="33" u="4e11" f="1e11" s="5e11" p="80"/></item>
  <item uuid="V2" n="Backup &amp;amp; Archive" mount="/Volumes/Backup" bsd="disk3s2" type="3" samples="1"><s id="33" u="1e12" f="1e12" s="2e12" p="50"/></item>
</stat>
<stat type="diskactivity" interval="0" session="1700000000">
  <item uuid="disk0" bsd="disk0" n="APPLE SSD" mounts="Macintosh HD" samples="1"><s id="5001" r="1048576" w="524288" rIOPS="120" wIOPS="45"/></item>
</stat>
<stat type="smart" interval="0" session="1700000000"><item uuid="disk0" name="APPLE SSD AP0512" bsd="disk0" status="1"/></stat>
<stat type="diskinfo" interval="0" session="1700000000">
  <item key="disk0" name="APPLE SSD" model="AP0512" serial="C02XYZ" partitions="disk0s1,disk0s2"/>
  <item key="disk3" manufacturer="WD" model="My Passport" partitions="disk3s1,disk3s2"/>
</stat>
<stat type="raid" interval="0" session="1700000000">
  <item key="raid1" bsd="disk5" status="Online"><a key="m1" bsd="disk2s2" status="Online"/><a key="m2" bsd="disk4s2" status="Rebuilding"/></item>
</stat>
<stat type="softraid" interval="0" session="1700000000"><item key="sr1" bsd="disk6" members="disk2,disk4"/></stat>
<stat type="serverinfo" interval="0" session="1700000000"/>
<stat type="corestorage" interval="0" session="1700000000"><item key="lvg1" bsd="disk1"><a key="pv1" bsd="disk0s2" status="Online"/></item></stat>
<stat type="processes" interval="0" session="1700000000">
  <item key="312" name="WindowServer" c="12.5" m="1.5e9" t="1700000002" r="10" w="20" u="30" d="40"/>
  <item key="1" name="launchd" c="0.1" m="2e7"/>
</stat>
</ovk>)";

// Gives null when the collector is null, when the key is unknown or when the item is of another
// class, so one null check covers the three.
template <typename Item> std::shared_ptr<Item> itemOf(StatCollector* collector, const char* key) {
    return collector ? std::dynamic_pointer_cast<Item>(collector->findItem(key)) : nullptr;
}

TEST(StandardCollectors, ReplayOfAFirstDataSet) {
    ReplyDriver d;
    d.registry = &CollectorRegistry::standard();
    ASSERT_TRUE(d.reply(kFirstDataSet));
    // Collectors are made as the reply names them: fifteen stat elements give fifteen collectors.
    ASSERT_EQ(d.collectors.size(), 15u);

    auto* cpu = d.get<CPUStatCollector>();
    EXPECT_EQ(cpu->taskCount, 412);
    EXPECT_EQ(cpu->threadCount, 1788);
    EXPECT_EQ(cpu->idForInterval(0), 5001);
    // The newest sample, 5001, names this value p where the older two use s; both names lead to
    // index 1.
    EXPECT_EQ(cpu->sampleAtIndex(0, 0).value(1), 6.5);
    EXPECT_EQ(cpu->sampleAtIndex(2, 0).value(0), 12.5);
    EXPECT_EQ(cpu->sampleAtIndex(1, 0).time, 1700000001);
    EXPECT_EQ(cpu->samplePeak(0, 0), 20);
    EXPECT_TRUE(cpu->newSession);

    EXPECT_EQ(d.get<UptimeStatCollector>()->uptime, 356400.25);
    EXPECT_EQ(d.get<LoadStatCollector>()->sampleAtIndex(0, 0).value(2), 1.05);
    auto memory = d.get<MemoryStatCollector>()->sampleAtIndex(0, 0);
    EXPECT_EQ(memory.value(0), 17179869184.0);
    EXPECT_EQ(memory.value(13), 1073741824.0);
    EXPECT_EQ(memory.value(14), 1);

    auto* network = d.get<NetworkStatCollector>();
    // The item named All Interfaces comes without a uuid and is filed under the key _all.
    auto all = itemOf<NetworkStatCollectorItem>(network, "_all");
    ASSERT_TRUE(all);
    EXPECT_EQ(all->sampleAtIndex(0, 0).value(0), 2048);
    EXPECT_EQ(all->sampleAtIndex(1, 0).value(1), 512);
    auto en0 = itemOf<NetworkStatCollectorItem>(network, "en0");
    // The ip attribute is one comma-separated list; its IPv4 part becomes ipAddress() and its IPv6
    // part goes to the ipv6 list.
    EXPECT_EQ(en0->ipAddress(), "192.168.1.20");
    EXPECT_EQ(en0->ipv6, QStringList{"fe80::1c2b:3a4d"});
    // _all still holds sample 5000, but the answer is 5001: it goes by the newest identifiers of
    // the items, not by the oldest sample stored.
    EXPECT_EQ(network->lowestSampleForStorageType(0), 5001);

    auto* sensors = d.get<SensorsStatCollector>();
    sensors->sort();
    EXPECT_EQ(sensors->items()[0]->key, "TC0P");
    auto proximity = itemOf<SensorStatCollectorItem>(sensors, "TC0P");
    EXPECT_TRUE(proximity->defaultSensor);
    EXPECT_EQ(proximity->sampleAtIndex(0, 0).value(0), 45.5);

    auto* disks = d.get<DisksStatCollector>();
    auto backup = itemOf<DiskStatCollectorItem>(disks, "V2");
    // The reply escapes the ampersand twice. XML parsing undoes one level and leaves an entity in
    // the text, so the name needs a second round of unescaping to come out right.
    EXPECT_EQ(backup->name, "Backup & Archive");
    EXPECT_EQ(backup->path, "/Volumes/Backup");
    EXPECT_EQ(backup->sampleAtIndex(0, 0).value(3), 50);
    EXPECT_EQ(disks->itemWithBSD("disk1s1")->key, "V1");
    EXPECT_EQ(itemOf<DiskStatCollectorItem>(disks, "V1")->sizesApps, 1e10);

    auto* activity = d.get<DiskActivityStatCollector>();
    EXPECT_EQ(activity->itemWithBSD("disk0")->mounts, QStringList{"Macintosh HD"});
    EXPECT_EQ(activity->itemWithBSD("disk0")->sampleAtIndex(0, 0).value(2), 120);

    EXPECT_TRUE(d.get<SMARTStatCollector>()->itemWithBSD("disk0")->overallStatus);

    auto* info = d.get<DiskInfoStatCollector>();
    // disk3 has no name attribute, so its name is put together from manufacturer and model with a
    // space between them.
    EXPECT_EQ(itemOf<DiskInfoStatCollectorItem>(info, "disk3")->name, "WD My Passport");
    EXPECT_EQ(info->physicalBSDForPartition("disk0s2"), "disk0");
    EXPECT_EQ(info->stuctureForBSD("disk3s2").size(), 1u);

    auto raid = itemOf<RaidStatCollectorItem>(d.collectors.at("raid").get(), "raid1");
    // Stops the test before members[1] is read if the two nested elements did not both arrive.
    ASSERT_EQ(raid->members.size(), 2u);
    EXPECT_EQ(raid->members[1].status, "Rebuilding");
    EXPECT_EQ(d.get<SoftRAIDStatCollector>()->disksForBSDKey("disk6"), QStringList({"disk2", "disk4"}));
    // A stat element with nothing inside still marks its interval as updated.
    EXPECT_TRUE(d.collectors.at("serverinfo")->updatedForInterval(0));
    EXPECT_EQ(
        itemOf<CoreStorageStatCollectorItem>(d.collectors.at("corestorage").get(), "lvg1")->members().size(),
        1u);

    auto* processes = d.get<ProcessStatCollector>();
    auto windowServer = itemOf<ProcessStatCollectorItem>(processes, "312");
    EXPECT_EQ(windowServer->pid, 312);
    EXPECT_EQ(windowServer->name, "WindowServer");
    EXPECT_EQ(windowServer->memory, 1.5e9);
    EXPECT_EQ(windowServer->networkDownload, 40);
    // The time of the disk figure comes from t; the next test sends r without t and gets 0.
    EXPECT_EQ(windowServer->diskReadTime, 1700000002);

    // Every collector that made items tells its delegate once; new processes are not news.
    EXPECT_EQ(d.delegate.calls,
              (std::vector<std::string>{"children:corestorage", "children:diskactivity", "children:diskinfo",
                                        "children:disks", "children:network", "children:raid",
                                        "children:sensors", "children:smart", "children:softraid"}));
}

TEST(StandardCollectors, ALiveReplyDropsWhatItNoLongerReports) {
    ReplyDriver d;
    d.registry = &CollectorRegistry::standard();
    ASSERT_TRUE(d.reply(kFirstDataSet));
    // Without this the nine calls of the first reply would stay in the list compared at the end.
    d.delegate.calls.clear();
    // Interval 0 marks live elements: network leaves out _all and processes leaves out launchd, so
    // both lose an item. raid comes with interval 3 and no items, and keeps what it has.
    ASSERT_TRUE(d.reply(R"(<ovk>
        <stat type="network" interval="0" session="1700000000"><item uuid="en0" samples="1"><s id="5002" d="1"/></item></stat>
        <stat type="processes" interval="0" session="1700000000"><item key="312" name="WindowServer" c="3" r="5"/></stat>
        <stat type="raid" interval="3" session="1700000000"/>
        </ovk>)"));
    auto* processes = d.get<ProcessStatCollector>();
    ASSERT_EQ(processes->items().size(), 1u);
    auto windowServer = itemOf<ProcessStatCollectorItem>(processes, "312");
    EXPECT_EQ(windowServer->cpu, 3);
    // Memory was 1.5e9 and networkDownload 40 after the first reply; a value kept from then would
    // look like current use.
    EXPECT_EQ(windowServer->memory, 0) << "figures the reply did not bring are zero";
    EXPECT_EQ(windowServer->diskRead, 5);
    EXPECT_EQ(windowServer->diskReadTime, 0) << "a figure without time";
    EXPECT_EQ(windowServer->networkDownload, 0);
    EXPECT_EQ(d.get<NetworkStatCollector>()->items().size(), 1u);
    EXPECT_EQ(d.collectors.at("raid")->items().size(), 1u) << "a history element drops nothing";
    // New processes caused no call in the first reply, but the loss of launchd does. network is
    // reported for the loss of _all, while raid, which dropped nothing, stays silent.
    EXPECT_EQ(d.delegate.calls, (std::vector<std::string>{"children:network", "children:processes"}));
}

} // namespace
