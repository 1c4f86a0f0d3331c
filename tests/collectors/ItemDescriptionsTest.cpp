// The texts that describe items for diagnostics, and the volumes' figures as text.
#include "TestCollectors.h"
#include "collectors/CoreStorageStatCollector.h"
#include "collectors/DiskActivityStatCollector.h"
#include "collectors/DisksStatCollector.h"
#include "collectors/NetworkStatCollector.h"
#include "collectors/ProcessStatCollector.h"
#include "collectors/RaidStatCollector.h"
#include "collectors/SMARTStatCollector.h"
#include "collectors/SensorsStatCollector.h"
#include "collectors/SoftRAIDStatCollector.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// The cast is unchecked, so Item must be the type this collector really makes; any other type is
// undefined behaviour.
template <typename Item> std::shared_ptr<Item> itemOf(StatCollector& collector, const char* key) {
    return std::static_pointer_cast<Item>(collector.newItemWithKey(key));
}

TEST(ItemDescriptions, VolumeHardwareTypesHaveNames) {
    // Types 0 to 5 have a text, and 5 is itself called unknown; numbers outside that range give an
    // empty string. The low 32 bits of 1LL << 40 are all 0, so a type cut to 32 bits would wrongly
    // come out as physical.
    const std::pair<qint64, QString> cases[] = {{0, "physical"},   {1, "zfs"},     {2, "network"},
                                                {3, "disk image"}, {4, "optical"}, {5, "unknown"},
                                                {6, ""},           {-1, ""},       {1LL << 40, ""}};
    for (const auto& [type, name] : cases) {
        DiskStatCollectorItem volume;
        volume.hardwareType = type;
        EXPECT_EQ(volume.stringForType(), name) << type;
    }
}

TEST(ItemDescriptions, VolumeFiguresAreWholeNumbers) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double figure;
        QString whole;
        QString percentage;
    };
    const Case cases[] = {
        {0, "0", "0"}, // a volume of size 0, as every volume of a reply
        {1e12 + 0.7, "1000000000000", "1000000000001"},
        {49.5, "49", "50"},
        {-3, "0", "-3"},
        {1e30, "18446744073709551615", "1000000000000000019884624838656"},
        {nan, "0", "nan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.figure);
        DiskStatCollectorItem volume;
        // One figure goes into all four fields, so each row tests both ways of making text from
        // the same number.
        volume.storageFree = volume.storageUsed = volume.storageSize = volume.storagePercentage = c.figure;
        EXPECT_EQ(volume.free(), c.whole);
        EXPECT_EQ(volume.used(), c.whole);
        EXPECT_EQ(volume.size(), c.whole);
        EXPECT_EQ(volume.percentage(), c.percentage);
    }
}

// Fields left unset show how missing data looks: a null string is printed as (null) and a flag
// that is not set as 0.
TEST(ItemDescriptions, EachItemDescribesItselfOnOneLine) {
    DisksStatCollector disks;
    auto volume = itemOf<DiskStatCollectorItem>(disks, "V1");
    volume->name = "Data";
    volume->bsd = "disk1s1";
    volume->hardwareType = 3;
    volume->storageSize = 1.5e9;
    // 0.125 is exact in binary and lies midway between two results; with two decimals it goes to
    // the even digit, 0.12.
    volume->storageUsed = 0.125;

    NetworkStatCollector network;
    auto interface = itemOf<NetworkStatCollectorItem>(network, "U1");
    interface->bsd = "en0";
    interface->name = "Wi-Fi";

    SensorsStatCollector sensors;
    auto sensor = itemOf<SensorStatCollectorItem>(sensors, "TC0P");
    sensor->name = "CPU Proximity";
    sensor->type = 1;

    ProcessStatCollectorItem process;
    process.pid = 42;
    process.name = "agent";
    process.memory = 1048576;
    // The stored binary value is slightly above 12.345, so two decimals give 12.35.
    process.cpu = 12.345;
    process.networkDownload = 10;
    // Rates are printed without decimals and rounded, so 20.6 becomes 21.
    process.networkUpload = 20.6;

    DiskActivityStatCollector activity;
    auto disk = itemOf<DiskActivityStatCollectorItem>(activity, "d0");
    disk->bsd = "disk0";
    disk->name = "SSD";
    disk->temporary = true;

    SMARTStatCollector smart;
    auto drive = itemOf<SMARTStatCollectorItem>(smart, "a");
    drive->bsd = "disk0";
    drive->model = "SSD 1TB";
    // The drive is new and has no attributes yet, so asking for 194 has to create this one.
    SMARTStatCollectorAttribute* attribute = drive->attributeWithID(194);
    attribute->name = "Temperature";
    attribute->value = "38";
    // f, c, w and t come out as flag, current, worst and threshold, and 62.4 is printed as 62.
    attribute->addSample(OwnedXmlAttributes{{"f", "34"}, {"c", "62.4"}, {"w", "45"}, {"t", "0"}}, 0);

    RaidStatCollector raid;
    auto set = itemOf<RaidStatCollectorItem>(raid, "r1");
    set->bsd = "disk4";
    // The description gives the number of members and not their names, so the null bsd of the
    // second does not show.
    set->members = {{"s1", "disk1s2", "Online"}, {"s2", QString(), "Online"}};

    SoftRAIDStatCollector softRaid;
    auto softSet = itemOf<SoftRAIDStatCollectorItem>(softRaid, "s1");
    softSet->members = {"disk1", "disk2", "disk3"};

    const CoreStorageStatCollectorMember member{true, "disk0s2", "A", QString()};

    // The descriptions are taken while this table is built, so every field has to be set above it.
    const std::pair<QString, QString> cases[] = {
        {volume->description(), "name = Data, uuid = V1, bsd = disk1s1, temporary = 0, type = disk image, "
                                "ejectable = 0, size = 1500000000.00, used = 0.12"},
        {interface->description(), "bsd = en0, uuid = U1, name = Wi-Fi, status = 0, hardware = (null)"},
        {sensor->description(), "Sensor - CPU Proximity, key - TC0P, type - 1"},
        {process.description(),
         "pid = 42, name = agent, memory = 1048576, cpu = 12.35, download = 10, upload = 21"},
        {disk->description(), "key = d0, serial = (null), bsd = disk0, name = SSD temporary = 1"},
        {drive->description(), "bsd = disk0, serial = (null), model = SSD 1TB, key = a, temporary = 0"},
        {attribute->description(), "name = Temperature, attributeID = 194, value = 38, flag = 34, current = "
                                   "62, worst = 45, threshold = 0"},
        {set->description(), "key = r1, bsd = disk4, slices = 2"},
        {softSet->description(), "key = s1, bsd = (null), slices = 3"},
        {member.description(), "key = A, bsd = disk0s2, status = (null)"},
    };
    for (const auto& [description, expected] : cases)
        EXPECT_EQ(description, expected);
}

TEST(ItemDescriptions, DiskSetsAreDescribedInBlocks) {
    ReplyDriver d;
    // No collector is added by hand, so the registry must be set before the reply for get to find
    // the two collectors below.
    d.registry = &CollectorRegistry::standard();
    // r2 has no slices and A has no bsd, which covers an empty list and a missing member field.
    ASSERT_TRUE(d.reply(R"(<ovk><stat type="raid" interval="0">
        <item key="r1" bsd="disk4" status="Online"><a key="s1" bsd="disk1s2" status="Online"/></item>
        <item key="r2" status="Offline"/></stat>
        <stat type="corestorage" interval="0"><item key="g1" bsd="disk6"><a key="A" status="Online"/></item></stat></ovk>)"));
    const QString rule(40, u'-');
    // Each set prints its fields and then the Slices heading, even when no slice follows, as for
    // r2. No line closes a set; the next rule belongs to the following block.
    const QString raid =
        rule + "\nRaid Disk\n" + rule + "\nname = (null)\nkey = r1\nbsd = disk4\nstatus = Online\n" + rule +
        "\nSlices\n" + rule + "\nkey = s1\nbsd = disk1s2\nstatus = Online\n" + rule + "\nRaid Disk\n" + rule +
        "\nname = (null)\nkey = r2\nbsd = (null)\nstatus = Offline\n" + rule + "\nSlices\n" + rule + "\n";
    EXPECT_EQ(d.get<RaidStatCollector>()->description1(), raid);
    // Unlike a RAID set, the Core Storage set has no status line of its own; only its members show
    // one.
    const QString coreStorage = rule + "\nCore Storage Disk\n" + rule +
                                "\nname = (null)\nkey = g1\nbsd = disk6\n" + rule + "\nMembers\n" + rule +
                                "\nkey = A\nbsd = (null)\nstatus = Online\n";
    EXPECT_EQ(d.get<CoreStorageStatCollector>()->description(), coreStorage);
    // Without sets the text is empty, with no heading or rule.
    EXPECT_EQ(RaidStatCollector().description1(), "");
}

} // namespace
