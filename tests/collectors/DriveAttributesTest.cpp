// A drive's SMART attributes: their status, their readings, the temperature and the overview of all drives.
#include "collectors/SMARTStatCollector.h"

#include <QVariantList>

#include <gtest/gtest.h>
#include <optional>

namespace {

// Number 5 is arbitrary here, as status() is checked on the three figures alone.
SMARTStatCollectorAttribute reading(double current, double worst, double threshold) {
    SMARTStatCollectorAttribute attribute(5);
    attribute.currentValue.current = current;
    attribute.currentValue.worst = worst;
    attribute.currentValue.threshold = threshold;
    return attribute;
}

// A figure passes the threshold only when it is below it. The current one is looked at first: with
// 90, 80 and 95 both are below and the answer is 1, while with 90, 80 and 85 only the worst is,
// which gives 2. Equal figures, as in 80 and 80, give 0.
TEST(DriveAttributes, StatusSaysWhetherTheThresholdIsPassedNowOrWasEver) {
    struct Case {
        double current, worst, threshold;
        int status;
    };
    for (const Case& c : {Case{90, 80, 85, 2}, Case{90, 80, 95, 1}, Case{90, 80, 10, 0}, Case{90, 80, 80, 0},
                          Case{100, 100, 100, 0}}) {
        SCOPED_TRACE(testing::Message() << c.current << " " << c.worst << " " << c.threshold);
        EXPECT_EQ(reading(c.current, c.worst, c.threshold).status(), c.status);
    }
    // A new attribute has read nothing: every figure -1, no status.
    const SMARTStatCollectorAttribute fresh(194);
    EXPECT_EQ(fresh.format, -1);
    EXPECT_EQ(fresh.currentValue.current, -1);
    // With every figure at -1 nothing is below the threshold, so an attribute without readings
    // does not count as failed.
    EXPECT_EQ(fresh.status(), 0);
}

// The flag is read as a number, cut to a whole one and reduced to 16 bits: 65537.9 becomes 65537,
// and less 65536 that is 1, while -1 wraps to 65535. Text that is no number gives 0.
TEST(DriveAttributes, ASampleSetsTheFlagAndFiguresWhateverTheAgentSends) {
    struct Case {
        const char* flag;
        std::optional<quint16> expected; // none: any value, but no undefined conversion
    };
    // Converting a double that the integer type cannot hold is undefined in C++, so "1e300" and
    // "-inf" fix no result. The other figures still have to be read correctly.
    for (const Case& c : {Case{"50", 50}, Case{"65537.9", 1}, Case{"-1", 65535}, Case{"1e300", {}},
                          Case{"-inf", {}}, Case{"nan", 0}, Case{"x", 0}}) {
        SCOPED_TRACE(c.flag);
        SMARTStatCollectorAttribute attribute(9);
        attribute.addSample(OwnedXmlAttributes{{"f", c.flag}, {"c", "99"}, {"w", "97.5"}, {"t", "6"}}, 3);
        if (c.expected) {
            EXPECT_EQ(attribute.currentValue.flag, *c.expected);
        }
        EXPECT_EQ(attribute.currentValue.current, 99);
        EXPECT_EQ(attribute.currentValue.worst, 97.5);
        EXPECT_EQ(attribute.currentValue.threshold, 6);
    }
}

// attributeWithID makes the attribute when it is missing, so asking for one changes the drive.
// Zero is the exception: it gives null and adds nothing.
TEST(DriveAttributes, AttributesAreMadeByNumberExceptZero) {
    SMARTStatCollectorItem drive;
    EXPECT_EQ(drive.attributeWithID(0), nullptr);
    EXPECT_TRUE(drive.attributes.empty());
    SMARTStatCollectorAttribute* temperature = drive.attributeWithID(194);
    ASSERT_NE(temperature, nullptr);
    EXPECT_EQ(temperature->attributeID, 194);
    // Written through the returned pointer and read back from the map below, which shows that the
    // pointer leads to the stored attribute. The map's keys are the numbers as text.
    temperature->value = "38";
    EXPECT_EQ(drive.attributeWithID(194), temperature);
    EXPECT_EQ(drive.attributes.size(), 1u);
    EXPECT_EQ(drive.attributes.at("194").value, "38");
    EXPECT_EQ(drive.attributeWithID(-3)->attributeID, -3);
    EXPECT_TRUE(drive.attributes.count("-3"));
}

// An NVMe drive reports its own figure. Otherwise attribute 194 is used unless it reads 128, then
// 190 under the same condition, and if neither serves the result is null.
TEST(DriveAttributes, TemperatureComesFromTheNVMeFigureOrAttribute194Or190) {
    struct Case {
        const char* name;
        bool nvme;
        const char* at194; // null: no attribute
        const char* at190;
        QString expected;
    };
    // "128 C" is rejected like "128", so the number at the start is what counts and not the whole
    // text.
    const Case cases[] = {
        {"nvme figure", true, "38", nullptr, "41"},
        {"194", false, "38", "40", "38"},
        {"194 reads 128: 190", false, "128", "40", "40"},
        {"128 with junk is still 128", false, "128 C", "40", "40"},
        {"both 128", false, "128", "128", QString()},
        {"190 alone", false, nullptr, "35", "35"},
        {"neither", false, nullptr, nullptr, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SMARTStatCollectorItem drive;
        drive.nvme = c.nvme;
        // Set for every case, so a 41 in a case without the nvme flag would show that the flag is
        // being ignored.
        drive.nvmeTemperature = 41;
        // The attribute is made only where the row has a value, because merely asking for it would
        // add an empty one.
        if (c.at194)
            drive.attributeWithID(194)->value = c.at194;
        if (c.at190)
            drive.attributeWithID(190)->value = c.at190;
        EXPECT_EQ(drive.temperature(), c.expected);
        EXPECT_EQ(drive.temperature().isNull(), c.expected.isNull());
    }
}

TEST(DriveAttributes, OverviewListsEveryDriveWithWhatIsKnown) {
    SMARTStatCollector collector;
    auto first = std::static_pointer_cast<SMARTStatCollectorItem>(collector.newItemWithKey("a"));
    first->overallStatus = true;
    first->model = "SSD 1TB";
    first->serial = "S123";
    SMARTStatCollectorAttribute* temperature = first->attributeWithID(194);
    temperature->name = "Temperature";
    temperature->value = "38";
    temperature->currentValue.current = 62.4;
    temperature->currentValue.worst = 45;
    temperature->currentValue.threshold = 0;
    // The call is made for its side effect: it adds attribute 5 without readings, which the
    // overview has to list with figures of -1 and with neither name nor value.
    first->attributeWithID(5);
    collector.newItemWithKey("b");

    const QVariantList drives = collector.overview().value("items").toList();
    ASSERT_EQ(drives.size(), 2);
    const QVariantMap a = drives[0].toMap();
    EXPECT_EQ(a.value("status"), "1");
    EXPECT_EQ(a.value("model"), "SSD 1TB");
    EXPECT_EQ(a.value("serial"), "S123");
    // Unset fields are left out, not listed as empty.
    EXPECT_FALSE(a.contains("firmware"));
    const QVariantList attributes = a.value("attributes").toList();
    ASSERT_EQ(attributes.size(), 2);
    // Figures appear as whole numbers in text form, so 62.4 becomes "62". Attribute 194 comes
    // before 5, so the list does not follow the numbers' size.
    EXPECT_EQ(attributes[0].toMap(), (QVariantMap{{"id", "194"},
                                                  {"current", "62"},
                                                  {"worst", "45"},
                                                  {"threshold", "0"},
                                                  {"value", "38"},
                                                  {"name", "Temperature"}}));
    EXPECT_EQ(attributes[1].toMap(),
              (QVariantMap{{"id", "5"}, {"current", "-1"}, {"worst", "-1"}, {"threshold", "-1"}}));
    // A drive about which nothing is known still has a status and an empty attribute list, so a
    // reader can count on both entries.
    EXPECT_EQ(drives[1].toMap(), (QVariantMap{{"status", "0"}, {"attributes", QVariantList()}}));
    EXPECT_EQ(SMARTStatCollector().overview(), (QVariantMap{{"items", QVariantList()}}));
}

} // namespace
