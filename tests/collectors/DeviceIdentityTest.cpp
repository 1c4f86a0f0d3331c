/*
 * Checks how a model identifier leads to an image name, and how a device's name and machine type
 * are read from files below a system root. The image test queries the shared model database
 * directly. The others lay out a small folder tree with fakeRoot and pass its path to Device, so
 * that the answers come from the files of the case and not from the machine running the test.
 */
#include "TestSupport.h"
#include "collectors/Device.h"
#include "collectors/MacModelDatabase.h"

#include <gtest/gtest.h>

namespace {

// An identifier in the table gives its own image, and otherwise the family decides. The plain
// MacBook family has no default, so "MacBook10,1" finds nothing although "MacBook7,1" is listed.
TEST(DeviceIdentity, ModelTableLooksUpExactlyThenByFamily) {
    struct Case {
        const char* model;
        const char* image;
    };
    // Case matters for some families only: "IPAD13,4" still finds the iPad image, while
    // "macbookpro5,1" and "imac9,1" find none.
    const Case cases[] = {
        {"MacBook1,1", "macbook-white"},
        {"MacBook5,2", "macbook-unibody-plastic"},
        {"MacBook7,1", "macbook-unibody"},
        {"MacBookAir3,2", "macbookair"},
        {"MacBookAir6,2", "macbookair-unibody"},
        {"MacBookPro4,1", "macbookpro"},
        {"MacBookPro5,5", "macbookpro-unibody"},
        {"MacBookPro8,2", "macbookpro-unibody"},
        {"MacBookPro10,2", "macbookpro-retina-display"},
        {"Macmini3,1", "macmini"},
        {"Macmini4,1", "macmini-unibody"},
        {"Macmini6,3", "macmini-unibody-no-optical"},
        {"iMac6,1", "imac-iSight"},
        {"iMac8,1", "imac-aluminum"},
        {"iMac9,1", "imac-unibody"},
        {"MacPro5,1", "macpro"},
        {"MacPro6,1", "macpro-cylinder"},
        // Not in the table: the family's default.
        {"MacBookPro18,3", "macbookpro-unibody"},
        {"MacBookAir10,1", "macbookair-unibody"},
        {"MacPro7,1", "macpro-cylinder"},
        {"Macmini9,1", "macmini-unibody-no-optical"},
        {"iMac21,1", "imac-unibody"},
        {"Xserve3,1", "xserve"},
        {"iPad8,1", "ipad"},
        {"IPAD13,4", "ipad"},
        {"iPhone14,2", "iphone"},
        {"iPod9,1", "ipod"},
        // Unknown: no image.
        {"MacBook10,1", nullptr},
        {"macbookpro5,1", nullptr},
        {"imac9,1", nullptr},
        {"ThinkPad X1 Carbon", nullptr},
        {"", nullptr},
    };
    const MacModelDatabase& database = MacModelDatabase::sharedModelDatabase();
    // Compares addresses, as both calls have to return the same instance.
    EXPECT_EQ(&database, &MacModelDatabase::sharedModelDatabase());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        const QString image = database.imageNameForModel(c.model);
        // A missing image has to be a null string. Comparing with "" would not be enough, because
        // QString treats null and empty as equal.
        if (c.image)
            EXPECT_EQ(image, c.image);
        else
            EXPECT_TRUE(image.isNull()) << image.toStdString();
    }
    EXPECT_TRUE(database.imageNameForModel(QString()).isNull());
}

// A system root holding the given files.
QString fakeRoot(const std::vector<std::pair<QString, QByteArray>>& files) {
    // The folder name is the same for each call, and the tests finish with one root before they
    // ask for the next.
    const QString root = TestSupport::freshFolder("device");
    TestSupport::writeFiles(root, files);
    return root;
}

// The pretty host name wins over the kernel host name and the model. Without it the model's family
// gives the name, read from the DMI product name or from the device tree, and "Unknown Mac" is the
// last resort.
TEST(DeviceIdentity, NameFallsBackToTheModelFamily) {
    struct Case {
        const char* name;
        std::vector<std::pair<QString, QByteArray>> files;
        const char* expected;
    };
    // "MacBookPro8,2" and "MacBookAir5,1" also begin with "MacBook", so a lookup that tried the
    // plain family first would name them wrongly. "RackMac3,1" shows that a family's name need not
    // appear in its identifier.
    const Case cases[] = {
        {"computer name first",
         {{"etc/machine-info", "PRETTY_HOSTNAME=\"Anna's Desk\"\n"},
          {"proc/sys/kernel/hostname", "anna\n"},
          {"sys/class/dmi/id/product_name", "MacBookPro8,2\n"}},
         "Anna's Desk"},
        {"pro before plain", {{"sys/class/dmi/id/product_name", "MacBookPro8,2\n"}}, "MacBook Pro"},
        {"air before plain", {{"sys/class/dmi/id/product_name", "MacBookAir5,1"}}, "MacBook Air"},
        {"plain", {{"sys/class/dmi/id/product_name", "MacBook7,1"}}, "MacBook"},
        {"mac pro", {{"sys/class/dmi/id/product_name", "MacPro6,1"}}, "Mac Pro"},
        {"mini", {{"sys/class/dmi/id/product_name", "Macmini6,2"}}, "Macmini"},
        {"imac", {{"sys/class/dmi/id/product_name", "iMac13,2"}}, "iMac"},
        {"rack", {{"sys/class/dmi/id/product_name", "RackMac3,1"}}, "Xserve"},
        {"xserve", {{"sys/class/dmi/id/product_name", "Xserve3,1"}}, "Xserve"},
        {"device tree", {{"proc/device-tree/model", QByteArray("iMac4,1\0", 8)}}, "iMac"},
        {"nothing known", {{"sys/class/dmi/id/product_name", "ThinkPad"}}, "Unknown Mac"},
        {"nothing at all", {}, "Unknown Mac"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString root = fakeRoot(c.files);
        EXPECT_EQ(Device::name(root), c.expected);
    }
    // Device tree strings end with a zero byte. The length 15 counts the 14 characters and that
    // byte, so it really gets into the file, and machineType has to drop it.
    const QString root = fakeRoot({{"proc/device-tree/model", QByteArray("Raspberry Pi 4\0", 15)}});
    EXPECT_EQ(Device::machineType(root), "Raspberry Pi 4");
    EXPECT_EQ(Device::machineType(fakeRoot({})), "");
}

} // namespace
