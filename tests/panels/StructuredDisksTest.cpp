// The volumes of a server grouped by what they live on: tables of what the collectors hold and the groups
// that come of it, the agent's odd structures included.
#include "panels/StructuredDisks.h"

#include "ServerFixture.h"
#include "collectors/DisksStatCollector.h"
#include "collectors/SMARTStatCollector.h"
#include "panels/DiskStructureBuilder.h"

#include <gtest/gtest.h>

namespace {

// Wraps items in one statistic of the given type. The helpers below return such pieces, which the
// tests join with + into a single reply, so a collector that a row leaves out gets no data at all.
std::string stat(const std::string& type, const std::string& items, const std::string& extra = "") {
    return "<stat type=\"" + type + "\" interval=\"0\"" + extra + ">" + items + "</stat>";
}
std::string volumes(const std::string& items) {
    return stat("disks", items);
}
// Disk descriptions are read at a change of the agent's session.
std::string diskInfo(const std::string& items) {
    return stat("diskinfo", items, " session=\"9\"");
}
std::string softRaid(const std::string& items) {
    return stat("softraid", items);
}
std::string activity(const std::string& items) {
    return stat("diskactivity", items);
}
std::string smart(const std::string& items) {
    return stat("smart", items);
}

// Joins without spaces; the expected lines in the tables below rely on this exact form.
QString list(const QStringList& texts) {
    return "[" + texts.join(",") + "]";
}

// A group as one line: key and kind, volume names, activity keys, drive keys, identifier and disk name.
QString describe(const DiskGroupEntry& group) {
    QStringList names;
    for (const DiskPartitionEntry& partition : group.partitions)
        names << partition.name;
    QStringList drives;
    for (const auto& drive : group.smartCollectors)
        drives << drive->key;
    QString line = group.groupKey + "(" + QString::number(group.type) + ")" + list(names);
    // Parts that are empty are left out, so an expected line without " a" or " s" also states that
    // the group has no activity disks or no drives.
    if (!group.activityCollectors.isEmpty())
        line += " a" + list(group.activityCollectors);
    if (!drives.isEmpty())
        line += " s" + list(drives);
    // Tests for null and not for empty: an identifier that is empty but set would show as a bare "
    // id:" and fail the comparison.
    if (!group.groupIdentifier.isNull())
        line += " id:" + group.groupIdentifier;
    if (!group.physicalDiskName.isNull())
        line += " pd:" + group.physicalDiskName;
    return line;
}

// A boot volume and a data volume on one disk, its recovery volume, a volume on a software RAID set over
// two disks, and a network share: what an agent on a Mac reports.
const std::string macVolumes =
    volumes(R"(<item uuid="v-data" n="Data" bsd="disk0s4" type="0"/>)"
            R"(<item uuid="v-boot" n="Macintosh HD" bsd="disk0s2" type="0" boot="1"/>)"
            R"(<item uuid="v-rec" n="Recovery HD" bsd="disk0s3" type="0"/>)"
            R"(<item uuid="v-arch" n="Archive" bsd="disk4" type="0"/>)"
            R"(<item uuid="v-net" n="Shared" type="2" mount="/Volumes/Shared"/>)");
// The collectors name the same disk in different ways. Drives are keyed by serial number and tied
// to a disk by their device, and disk4 appears only as the device of the RAID set, so the volume
// on it reaches its drives by way of members disk2 and disk3.
const std::string macDisks =
    diskInfo(
        R"(<item key="disk0" serial="S0" name="Apple SSD" partitions="disk0s1,disk0s2,disk0s3,disk0s4"/>)"
        R"(<item key="disk2" serial="S2" model="EVO" partitions="disk2s1,disk2s2"/>)"
        R"(<item key="disk3" serial="S3" model="EVO" partitions="disk3s1,disk3s2"/>)") +
    softRaid(R"(<item key="raid" bsd="disk4" members="disk2,disk3"/>)") +
    activity(R"(<item uuid="disk0" bsd="disk0" n="Apple SSD" mounts="Macintosh HD,Data"/>)"
             R"(<item uuid="disk2" bsd="disk2"/><item uuid="disk3" bsd="disk3"/>)") +
    smart(R"(<item uuid="S0" bsd="disk0" status="1"/><item uuid="S2" bsd="disk2" status="1"/>)"
          R"(<item uuid="S3" bsd="disk3" status="0"/>)");

class DiskStructure : public ServerFixture {
protected:
    // Returns the described groups in their order and leaves the filled server in the fixture, so
    // that a test can go on to read its collectors or entries.
    QStringList groupsOf(qint64 platform, const std::string& statistics) {
        // A new server for each call, so that nothing the collectors took from an earlier row
        // remains.
        server = makeServer(manualSettings());
        // Set by hand, as no connection is made here that would tell the platform. It has to be
        // right before the groups are asked for, since it decides how volumes are matched and
        // grouped.
        server->platform = platform;
        reply(statistics);
        QStringList lines;
        for (const DiskGroupEntry& group : server->structuredDisks())
            lines << describe(group);
        return lines;
    }
};

// On platform 7 volumes share a group when they have the same disk, set or special kind; elsewhere
// each volume's own identifier is the group key. Groups appear in the order of their first volume.
// Stick and Card share "_removable", which shows type 4 as Stick's kind does, although Card's kind
// maps to 5. The Recovery HD volume is expected in no group on either platform.
TEST_F(DiskStructure, GroupsByPlatformAndWhatTheCollectorsHold) {
    struct Case {
        const char* name;
        qint64 platform;
        std::string statistics;
        // The expected lines in the form that describe() writes, in order.
        QStringList groups;
    };
    const std::vector<Case> cases{
        {"a Mac groups by disk, RAID set and network",
         7,
         macVolumes + macDisks,
         {"disk0(0)[Data,Macintosh HD] a[disk0] s[S0] id:S0 pd:Apple SSD",
          "disk4(0)[Archive] a[disk2,disk3] s[S2,S3] id:v-arch", "_network(3)[Shared]"}},
        {"elsewhere each volume is its own group",
         2,
         macVolumes + macDisks,
         {"v-data(0)[Data] a[disk0] s[S0] id:S0 pd:Apple SSD",
          "v-boot(0)[Macintosh HD] a[disk0] s[S0] id:S0 pd:Apple SSD",
          "v-arch(0)[Archive] a[disk2,disk3] s[S2,S3] id:v-arch", "v-net(3)[Shared]"}},
        {"no structure: the volume's own device names its group",
         7,
         volumes(R"(<item uuid="v1" n="One" bsd="disk5s1"/><item uuid="v2" n="Two" bsd="disk5s1"/>)"),
         {"disk5s1(0)[One,Two]"}},
        {"removable, unmounted and unknown kinds",
         7,
         volumes(
             R"(<item uuid="v3" n="Stick" bsd="disk6s1" type="3"/><item uuid="v4" n="Card" type="4"/>)"
             R"(<item uuid="v6" n="Off" bsd="disk7s1" type="6"/><item uuid="v9" n="Odd" bsd="disk8" type="9"/>)"
             R"(<item uuid="v5" n="Five" bsd="disk9" type="5"/><item uuid="vn" n="Minus" bsd="disk10" type="-3"/>)"),
         {"_removable(4)[Stick,Card]", "_notmounted(7)[Off]", "disk8(6)[Odd]", "disk9(6)[Five]",
          "disk10(6)[Minus]"}},
        {"a local volume without a device on a Mac has nothing to group by",
         7,
         volumes(R"(<item uuid="v1" n="Ghost"/><item uuid="v2" n="Real" bsd="disk1s1"/>)"),
         {"disk1s1(0)[Real]"}},
        {"Linux: a disk whose key ends the device or the path",
         2,
         volumes(
             R"(<item uuid="root" n="/" bsd="/dev/sda1" mount="/"/><item uuid="home" n="home" mount="/srv/md0"/>)") +
             activity(
                 R"(<item uuid="sda1" bsd="sda1"/><item uuid="md0" bsd="md0"/><item uuid="sdb" bsd="sdb"/>)"),
         {"root(0)[/] a[sda1]", "home(0)[home] a[md0]"}},
        {"BSD: a disk whose key begins the device or the path",
         9,
         volumes(R"(<item uuid="a" n="root" bsd="wd0a"/><item uuid="b" n="data" mount="sd1e"/>)") +
             activity(
                 R"(<item uuid="wd0" bsd="wd0"/><item uuid="sd1" bsd="sd1"/><item uuid="" bsd="none"/>)"),
         {"a(0)[root] a[wd0]", "b(0)[data] a[sd1]"}},
        {"AIX: the disk's mounts name the volume, and prefixes count too",
         6,
         volumes(R"(<item uuid="u" n="\usr\" bsd="hd2"/>)") +
             activity(R"(<item uuid="hdisk0" mounts="/,usr"/><item uuid="hd2"/><item uuid="x" mounts=""/>)"),
         {"u(0)[\\usr\\] a[hdisk0,hd2]"}},
        {"AIX: the disks that mount the volume come before those whose key begins its device",
         6,
         volumes(R"(<item uuid="u" n="usr" bsd="hd2"/>)") +
             activity(
                 R"(<item uuid="hd" mounts="/"/><item uuid="hd2"/><item uuid="hdisk0" mounts="/,usr"/>)"),
         {"u(0)[usr] a[hdisk0,hd,hd2]"}},
        {"Windows: the disk's name holds the volume's name without backslashes",
         5,
         volumes(R"(<item uuid="c" n="C:\" bsd="c"/><item uuid="slash" n="\" bsd="s"/>)") +
             activity(R"(<item uuid="0" n="0 C: D:"/><item uuid="1" n="1 E:"/>)"),
         {"c(0)[C:\\] a[0]", "slash(0)[\\]"}},
        {"a server without disk activity",
         7,
         volumes(R"(<item uuid="v1" n="Solo" bsd="disk1s1"/>)") +
             diskInfo(R"(<item key="disk1" partitions="disk1s1"/>)") +
             smart(R"(<item uuid="S1" bsd="disk1" status="1"/>)"),
         {"disk1(0)[Solo] s[S1]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lists are compared whole, so an extra group, a missing one or a changed order fails
        // the row.
        EXPECT_EQ(groupsOf(c.platform, c.statistics), c.groups);
    }
}

// The agent's lists can point back at themselves or name things twice. Each row must come to an
// end and still give the volume exactly one group.
TEST_F(DiskStructure, OddStructuresFromTheAgentStayFinite) {
    struct Case {
        const char* name;
        std::string statistics;
        QStringList groups;
    };
    // Shared by the rows about disk4; the others bring a volume of their own.
    const std::string volume = volumes(R"(<item uuid="v" n="Set" bsd="disk4"/>)");
    // A set's own device is dropped from its members: "disk4,disk2" leaves disk2, so only that
    // disk's activity counts, and "disk4" alone leaves nothing. When disk4 and disk5 hold each
    // other, the group stays with disk4 and is identified by the volume, not by serial A. The
    // orphan disk9s2 gets no activity from disk9, because on platform 7 a similar name is not
    // enough.
    const std::vector<Case> cases{
        {"a RAID set that lists itself among its members",
         volume + softRaid(R"(<item key="r" bsd="disk4" members="disk4,disk2"/>)") +
             activity(R"(<item uuid="disk4" bsd="disk4"/><item uuid="disk2" bsd="disk2"/>)"),
         {"disk4(0)[Set] a[disk2] id:v"}},
        {"a RAID set of nothing but itself is no RAID set",
         volume + softRaid(R"(<item key="r" bsd="disk4" members="disk4"/>)") +
             activity(R"(<item uuid="disk4" bsd="disk4"/>)"),
         {"disk4(0)[Set]"}},
        {"two disks that hold each other",
         volume +
             diskInfo(
                 R"(<item key="disk4" serial="A" partitions="disk5"/><item key="disk5" partitions="disk4"/>)"),
         {"disk4(0)[Set] id:v"}},
        {"a disk that lists itself as its partition",
         volume + diskInfo(R"(<item key="disk4" serial="A" partitions="disk4,disk4"/>)"),
         {"disk4(0)[Set] id:A"}},
        {"a partition whose disk is missing from the structure",
         volumes(R"(<item uuid="v" n="Orphan" bsd="disk9s2"/>)") +
             diskInfo(R"(<item key="disk0" partitions="disk0s1"/>)") +
             activity(R"(<item uuid="disk9" bsd="disk9"/>)"),
         {"disk9s2(0)[Orphan]"}},
        {"two activity disks and two drives of one device: the first of each counts",
         volume + softRaid(R"(<item key="r" bsd="disk4" members="disk2"/>)") +
             activity(R"(<item uuid="first" bsd="disk2"/><item uuid="second" bsd="disk2"/>)") +
             smart(R"(<item uuid="S2" bsd="disk2"/><item uuid="S2b" bsd="disk2"/>)"),
         {"disk4(0)[Set] a[first] s[S2] id:v"}},
        {"a volume that names the whole disk of another",
         volumes(R"(<item uuid="v" n="Whole" bsd="disk1"/>)") +
             diskInfo(R"(<item key="disk1" serial="W" partitions="disk1s1"/>)"),
         {"disk1(0)[Whole] id:W"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Platform 7 throughout, since there the group key itself follows from the disks and sets
        // under test.
        EXPECT_EQ(groupsOf(7, c.statistics), c.groups);
    }
}

TEST_F(DiskStructure, PartitionsCarryTheirVolumeAndDisks) {
    EXPECT_TRUE(groupsOf(7, "").isEmpty()) << "no volumes collector";
    // Called only to fill the server; the entries are then read directly, because the described
    // lines leave out most of their fields.
    groupsOf(7, macVolumes + macDisks);
    const std::vector<DiskGroupEntry> groups = server->structuredDisks();
    ASSERT_EQ(groups.size(), 3u);
    // Volumes keep the agent's order within a group, so Data comes first and the boot volume
    // second, whatever its boot flag says.
    const DiskPartitionEntry& boot = groups[0].partitions[1];
    EXPECT_EQ(boot.key, "v-boot");
    EXPECT_EQ(boot.bsd, "disk0s2");
    EXPECT_TRUE(boot.label.isNull());
    // Compares the pointers: the entry refers to the collector's own item and not to a copy of it.
    EXPECT_EQ(boot.collector.get(), server->collectorForKey("disks")->findItem("v-boot").get());
    EXPECT_EQ(boot.physicalDiskKeys, QStringList{"disk0"});
    EXPECT_TRUE(boot.hasActivity);
    const DiskPartitionEntry& archive = groups[1].partitions[0];
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(archive.physicalDiskKeys, (QStringList{"disk2", "disk3"}));
    EXPECT_EQ(archive.activityCollectors, (QStringList{"disk2", "disk3"}));
    // A network share lies on none of the server's disks.
    EXPECT_TRUE(groups[2].partitions[0].physicalDiskKeys.isEmpty());

    // A volume the agent has not reported yet (made by a lookup) is in no group.
    auto& disks = *server->collectorForKey("disks");
    // Passing true makes the item when it is not there yet. The cast is unchecked, so the type
    // named here must be the one the disks collector really creates.
    auto early = std::static_pointer_cast<DiskStatCollectorItem>(disks.itemWithKey("v-early", true));
    early->name = "Early";
    // No disk lists disk0s9. Were the volume counted, it would either make a fourth group or join
    // disk0 as a third volume; the two checks below cover both.
    early->bsd = "disk0s9";
    EXPECT_EQ(server->structuredDisks().size(), 3u);
    EXPECT_EQ(server->structuredDisks()[0].partitions.size(), 2u);
}

// An agent may name one device in thousands of disks or sets; a volume still lies on the first 64 only, or
// every volume of the device would carry them all.
TEST_F(DiskStructure, AVolumeLiesOnAtMostSixtyFourDisks) {
    std::string sets;
    std::string holders;
    QStringList first64;
    // All 200 sets claim the device disk4, each with a member of its own, m0 to m199. Likewise 200
    // disks, d0 to d199, each list disk4 as their partition.
    for (int i = 0; i < 200; ++i) {
        const std::string n = std::to_string(i);
        sets += R"(<item key="r)" + n + R"(" bsd="disk4" members="m)" + n + R"("/>)";
        holders += R"(<item key="d)" + n + R"(" partitions="disk4"/>)";
        // The limit keeps the first ones in the agent's order, so 0 to 63 are expected and 64 is
        // the first to be left out.
        if (i < 64)
            first64 << QString::number(i);
    }
    const std::string volume = volumes(R"(<item uuid="v" n="Set" bsd="disk4"/>)");
    // The two ways a volume can come to lie on many disks: through the members of sets, and
    // through the disks that hold its device.
    const std::vector<std::pair<std::string, QString>> cases{{softRaid(sets), "m"}, {diskInfo(holders), "d"}};
    for (const auto& [statistics, prefix] : cases) {
        SCOPED_TRACE(prefix.toStdString());
        groupsOf(7, volume + statistics);
        const std::vector<DiskGroupEntry> groups = server->structuredDisks();
        // The volume still makes a single group, however many disks claim its device.
        ASSERT_EQ(groups.size(), 1u);
        QStringList expected;
        for (const QString& n : first64)
            expected << prefix + n;
        EXPECT_EQ(groups[0].partitions[0].physicalDiskKeys, expected);
    }
}

// Made a piece at a time, with the event loop free to run between pieces, the structure is the one made at
// once: hundreds of volumes on disks, sets and drives of every collector, over many pieces.
TEST_F(DiskStructure, MadeInPiecesIsTheStructureMadeAtOnce) {
    std::string volumeItems;
    std::string disks;
    std::string sets;
    std::string disksActivity;
    std::string drives;
    // The remainders spread 300 volumes over 40 disks, three slices and the kinds 0 to 6. Volume
    // 14, for example, is a local volume (14 % 7 = 0) on disk14s2 (14 % 3 = 2), which is the
    // device of set r14, whose member is disk15.
    for (int i = 0; i < 300; ++i) {
        const std::string n = std::to_string(i);
        const std::string disk = "disk" + std::to_string(i % 40);
        volumeItems += R"(<item uuid="v)" + n + R"(" n="Volume )" + n + R"(" bsd=")" + disk + "s" +
                       std::to_string(i % 3) + R"(" type=")" + std::to_string(i % 7) + R"("/>)";
        // Each disk is described once only; later volumes come back to the same 40.
        if (i < 40) {
            disks += R"(<item key=")" + disk + R"(" serial="S)" + n + R"(" partitions=")" + disk + "s0," +
                     disk + R"(s1"/>)";
            disksActivity += R"(<item uuid=")" + disk + R"(" bsd=")" + disk + R"("/>)";
            drives += R"(<item uuid="S)" + n + R"(" bsd=")" + disk + R"(" status="1"/>)";
            // Each set lies on the next disk, and the last wraps round to disk0. Slice s2 belongs
            // to a set, while s0 and s1 are listed by the disk itself, so both kinds of lookup
            // take part.
            sets += R"(<item key="r)" + n + R"(" bsd=")" + disk + R"(s2" members="disk)" +
                    std::to_string((i + 1) % 40) + R"("/>)";
        }
    }
    // Three platforms that match volumes to disks in different ways: by the reported structure, by
    // the end of the device name and by its beginning.
    for (const qint64 platform : {qint64(7), qint64(2), qint64(9)}) {
        SCOPED_TRACE(platform);
        const QStringList whole = groupsOf(platform, volumes(volumeItems) + diskInfo(disks) + softRaid(sets) +
                                                         activity(disksActivity) + smart(drives));
        // Reads the collectors of the server that groupsOf has just filled, so both results come
        // from the same data.
        DiskStructureBuilder builder(server->diskCollectors(), platform);
        // Starts at one because the last call, the one that returns true, does not run the loop's
        // body.
        int pieces = 1;
        // A turn that is always over: a piece for each call.
        while (!builder.advance(QDeadlineTimer(0)) && pieces < 10000)
            ++pieces;
        QStringList inPieces;
        for (const DiskGroupEntry& group : builder.take())
            inPieces << describe(group);
        // Makes sure that the work really was split; finished in one piece, the comparison would
        // prove little.
        EXPECT_GT(pieces, 10);
        // Two empty lists would be equal as well, so there must be something to compare.
        EXPECT_FALSE(whole.isEmpty());
        EXPECT_EQ(inPieces, whole);
    }
}

TEST(DiskGroupType, MapsEveryVolumeKind) {
    // Kinds 0 and 1 keep their number, and 2, 3, 4 and 6 move up by one. The rest, 5 and 7 as well
    // as the far-off 99 and -1, fall into group type 6, so an unknown kind from an agent still
    // gets a group. No kind listed here gives type 2.
    const std::vector<std::pair<qint64, int>> cases{{0, 0}, {1, 1}, {2, 3}, {3, 4},  {4, 5},
                                                    {5, 6}, {6, 7}, {7, 6}, {99, 6}, {-1, 6}};
    for (const auto& [volumeType, groupType] : cases)
        EXPECT_EQ(StructuredDisks::diskGroupTypeForType(volumeType), groupType) << volumeType;
}

} // namespace
