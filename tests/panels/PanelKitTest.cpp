// The kit's rows: their value column, what they show before the first update, and how they lay out when a
// value grows; and what a panel's object map lets go of.
#include "panels/PanelKit.h"

#include "kit/NSLabel.h"
#include "panels/InterfaceObjects.h"
#include "panels/StatInterfaceLegendTextItem.h"
#include "panels/StatInterfaceTextItem.h"
#include "panels/ValueKind.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(PanelKit, LegendRowSizesItsValueColumnByTheKind) {
    std::unique_ptr<StatInterfaceLegendTextItem> row(makeLegendTextItem("stats-label-blue", 0, "User"));
    // The widest text a percentage is expected to need, plus 5. It serves as an upper limit below,
    // since the row still shows the shorter "0%".
    const int width = int(QFontMetricsF(semiboldDigitFont(12)).horizontalAdvance("100%") + 5);
    EXPECT_EQ(row->size(), QSize(300, 15));
    EXPECT_EQ(row->value()->text(), "0%");
    EXPECT_EQ(row->label()->text(), "User");
    EXPECT_EQ(row->label()->x(), 14);
    EXPECT_EQ(row->legend()->geometry(), QRect(0, 3, 10, 10));
    EXPECT_EQ(row->legend()->image().name(), "stats-label-blue");
    // The value column is as wide as its text wants; the label ends 10 points before it.
    EXPECT_EQ(row->value()->geometry().right() + 1, 300);
    EXPECT_EQ(row->label()->geometry().right() + 1 + 10, row->value()->x());
    EXPECT_LE(row->value()->width(), width);
}

TEST(PanelKit, AGrowingValuePushesTheLabelBackAndNeverShrinksAgain) {
    std::unique_ptr<StatInterfaceTextItem> row(makeTextItem(7, "Threads"));
    EXPECT_EQ(row->label()->x(), 0);
    const int before = row->value()->width();
    // The row lays itself out within setText(): the widths are read right after it, with no turn
    // of the event loop between.
    row->value()->setText("1,234,567");
    EXPECT_GT(row->value()->width(), before);
    EXPECT_EQ(row->value()->geometry().right() + 1, 320);
    // The label gets what the value and the gap of 10 leave of the row's 320, so it narrows by as
    // much as the value grows.
    EXPECT_EQ(row->label()->width(), 320 - row->value()->width() - 10);
    const int grown = row->value()->width();
    row->value()->setText("1");
    // The column keeps the greatest width it has had, so a shorter value does not move the label.
    EXPECT_EQ(row->value()->width(), grown);
}

TEST(PanelKit, RateRowsShowADashUntilTheFirstUpdate) {
    std::unique_ptr<StatInterfaceTextItem> row(makeTextItem(ValueKind::kRateAttributed, "Download"));
    EXPECT_EQ(row->value()->attributedText().string(), "-");
    const AttributedString rate = formatRateAttributed(2048);
    // 2048 / 1024 = 2. Number and unit are separate runs because the unit has a smaller font; the
    // space between them belongs to the number.
    ASSERT_EQ(rate.runs().size(), 2u);
    EXPECT_EQ(rate.runs()[0].text, "2 ");
    EXPECT_EQ(rate.runs()[1].text, "KB/s");
    EXPECT_LT(rate.runs()[1].font.pixelSize(), rate.runs()[0].font.pixelSize());
}

TEST(InterfaceObjects, ClearingDeletesWhatStandsNowhereAndForgetsTheRest) {
    QWidget owner;
    InterfaceObjects objects;
    auto* page = new QObject;
    // This one has a parent and the page has none, which decides what clear() does with each: the
    // page is deleted, the widget only forgotten.
    auto* placed = new QWidget(&owner);
    QPointer<QObject> pageGuard(page);
    objects.insert("h-vc", page);
    objects.insert("row", placed);
    EXPECT_EQ(objects.get<QWidget>("row"), placed);
    // The key exists, but its object is no QWidget, so the typed lookup gives null just as for a
    // missing key.
    EXPECT_EQ(objects.get<QWidget>("h-vc"), nullptr);
    EXPECT_EQ(objects.value("missing"), nullptr);
    objects.clear();
    EXPECT_TRUE(pageGuard.isNull());
    EXPECT_EQ(owner.findChildren<QWidget*>().size(), 1);
    EXPECT_FALSE(objects.contains("row"));
}

} // namespace
