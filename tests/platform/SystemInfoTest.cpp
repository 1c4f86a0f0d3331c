/*
 * Checks what SystemInfo reads from the system's files by pointing it at a made-up root folder
 * instead of the real one. Each case writes only the files it needs below that root, in the places
 * Linux keeps them, and passes the root to the function under test. Leaving files out, blank or
 * malformed exercises the fallbacks from one source to the next and the result when no source is
 * usable.
 */
#include "platform/SystemInfo.h"

#include "TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

using Files = std::vector<std::pair<QString, QByteArray>>;

// Files are given relative to the root; folders are for entries whose mere existence matters, such
// as a network interface's device. Every call asks for the same folder name, so a test finishes
// with one root before it makes the next.
QString fakeRoot(const Files& files, const QStringList& folders = {}) {
    const QString root = TestSupport::freshFolder("system-info");
    for (const QString& folder : folders)
        QDir().mkpath(QDir(root).filePath(folder));
    TestSupport::writeFiles(root, files);
    return root;
}

TEST(SystemInfo, ComputerNamePrefersThePrettyName) {
    struct Case {
        const char* name;
        Files files;
        const char* expected;
    };
    // The order is the pretty name, then the kernel's host name, then etc/hostname. In the fourth
    // case all three files exist but the pretty name is empty, so "anna-mac" wins over "other".
    // The first case puts another key ahead of the wanted one, and the last file opens with a
    // comment line that must not be taken for the name.
    const Case cases[] = {
        {"pretty name, double quoted with escapes",
         {{"etc/machine-info", "CHASSIS=laptop\nPRETTY_HOSTNAME=\"Anna's \\\"Work\\\" Mac\"\n"},
          {"proc/sys/kernel/hostname", "anna-mac\n"}},
         "Anna's \"Work\" Mac"},
        {"pretty name, single quoted", {{"etc/machine-info", "PRETTY_HOSTNAME='Studio'\n"}}, "Studio"},
        {"pretty name, bare", {{"etc/machine-info", "PRETTY_HOSTNAME=Studio 2\n"}}, "Studio 2"},
        {"empty pretty name falls back to the kernel's host name",
         {{"etc/machine-info", "PRETTY_HOSTNAME=\n"},
          {"proc/sys/kernel/hostname", "anna-mac\n"},
          {"etc/hostname", "other\n"}},
         "anna-mac"},
        {"the configured host name last", {{"etc/hostname", "# set at install\nbox\n"}}, "box"},
        {"nothing", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SystemInfo::computerName(fakeRoot(c.files)), c.expected);
    }
}

TEST(SystemInfo, ModelIdentifierFromTheFirmwareOrTheDeviceTree) {
    // With both sources present, the firmware's product name wins over the device tree's model.
    EXPECT_EQ(SystemInfo::modelIdentifier(fakeRoot({{"sys/class/dmi/id/product_name", "MacBookPro8,2\n"},
                                                    {"proc/device-tree/model", "Board"}})),
              "MacBookPro8,2");
    // A product name of blanks counts as missing. Device tree strings end in a zero byte, so the
    // length is given as 13, the 12 characters plus that byte; without it QByteArray would stop
    // before the zero. The result must not contain it.
    EXPECT_EQ(
        SystemInfo::modelIdentifier(fakeRoot({{"sys/class/dmi/id/product_name", "  \n"},
                                              {"proc/device-tree/model", QByteArray("Pi 4 Model B\0", 13)}})),
        "Pi 4 Model B");
    EXPECT_EQ(SystemInfo::modelIdentifier(fakeRoot({})), "");
    // A file far longer than any name is read only in part.
    EXPECT_EQ(
        SystemInfo::modelIdentifier(fakeRoot({{"sys/class/dmi/id/product_name", QByteArray(1 << 20, 'x')}}))
            .size(),
        4096);
}

TEST(SystemInfo, HardwareAddressOfTheFirstPhysicalInterface) {
    struct Case {
        const char* name;
        Files files;
        QStringList folders;
        const char* expected;
    };
    // An interface counts as physical when it has a device entry, so br0 is passed over although
    // it sorts first. Of the other two, enp0s31f6 comes before wlp2s0, and its last part "c" is
    // padded to "0C" in the upper-case result. In the second case eth0 is all zeros, eth1 has 20
    // parts instead of 6 and eth2 has non-hex digits, which leaves eth3.
    const Case cases[] = {
        {"virtual interfaces are skipped, physical ones taken in name order",
         {{"sys/class/net/lo/address", "00:00:00:00:00:00\n"},
          {"sys/class/net/br0/address", "02:42:ac:11:00:02\n"},
          {"sys/class/net/wlp2s0/address", "a4:5e:60:e1:02:03\n"},
          {"sys/class/net/enp0s31f6/address", "3c:22:fb:0a:b1:c\n"}},
         {"sys/class/net/wlp2s0/device", "sys/class/net/enp0s31f6/device"},
         "3C:22:FB:0A:B1:0C"},
        {"an all-zero or malformed address is no address",
         {{"sys/class/net/eth0/address", "00:00:00:00:00:00\n"},
          {"sys/class/net/eth1/address", "80:00:02:08:fe:80:00:00:00:00:00:00:00:02:c9:03:00:0a:3e:21\n"},
          {"sys/class/net/eth2/address", "zz:00:00:00:00:01\n"},
          {"sys/class/net/eth3/address", "0a:1b:2c:3d:4e:5f\n"}},
         {"sys/class/net/eth0/device", "sys/class/net/eth1/device", "sys/class/net/eth2/device",
          "sys/class/net/eth3/device"},
         "0A:1B:2C:3D:4E:5F"},
        {"no physical interface", {{"sys/class/net/lo/address", "00:00:00:00:00:00\n"}}, {}, nullptr},
        {"no network folder", {}, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString address = SystemInfo::hardwareAddress(fakeRoot(c.files, c.folders));
        // A null expectation asks for a null string, which is stricter than an empty one.
        if (c.expected)
            EXPECT_EQ(address, c.expected);
        else
            EXPECT_TRUE(address.isNull()) << address.toStdString();
    }
}

TEST(SystemInfo, DefaultHopLimits) {
    const QString root = fakeRoot({{"proc/sys/net/ipv4/ip_default_ttl", "64\n"},
                                   {"proc/sys/net/ipv6/conf/default/hop_limit", "255\n"}});
    EXPECT_EQ(SystemInfo::defaultTimeToLive(root), 64);
    EXPECT_EQ(SystemInfo::defaultHopLimit(root), 255);
    // One file holds a word instead of a number and the other does not exist; both must give no
    // value rather than 0.
    const QString broken = fakeRoot({{"proc/sys/net/ipv4/ip_default_ttl", "sixty\n"}});
    EXPECT_EQ(SystemInfo::defaultTimeToLive(broken), std::nullopt);
    EXPECT_EQ(SystemInfo::defaultHopLimit(broken), std::nullopt);
}

} // namespace
