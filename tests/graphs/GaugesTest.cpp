/*
 * Renders a ring, a bar and a disk sizes bar off screen and compares single pixels with the
 * expected colours, and calls the geometry helpers behind them directly. Between them the tests
 * settle the direction of filling, the rounding of widths and what becomes of fractions that are
 * negative, above 1 or not a number. Each test builds its own widgets, so only the colour
 * constants are shared.
 */
#include "graphs/BarGraph.h"
#include "graphs/DiskSizesBarGraph.h"
#include "graphs/RoundProgressBar.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

const QRgb kValue = QColor::fromRgbF(0.3f, 0.68f, 1.0f).rgb();
const QRgb kTrack = QColor::fromRgbF(0.1f, 0.1f, 0.1f).rgb();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The colour in the middle of the ring at a clock angle (degrees clockwise from 12 o'clock).
QRgb ringAt(const QImage& image, double clockDegrees, double radius = 37.5) {
    // Zero degrees points up and image rows grow downwards, so x takes the sine and y the negated
    // cosine: 10 degrees at radius 37.5 reads pixel (56, 13). That default radius is midway
    // between the inner radius 25 and the outer radius 50.
    const double radians = clockDegrees * M_PI / 180;
    return image.pixel(int(50 + radius * std::sin(radians)), int(50 - radius * std::cos(radians)));
}

QImage renderRing(double percentage, bool half = false) {
    RoundProgressBar ring;
    ring.resize(100, 100);
    ring.percentage = percentage;
    ring.half = half;
    return ring.grab().toImage();
}

TEST(RoundProgressBar, FillsClockwiseFromTheTop) {
    const QImage quarter = renderRing(0.25);
    EXPECT_EQ(ringAt(quarter, 10), kValue);
    EXPECT_EQ(ringAt(quarter, 80), kValue);
    EXPECT_EQ(ringAt(quarter, 100), kTrack);
    EXPECT_EQ(ringAt(quarter, 350), kTrack);
    // Radius 10 is inside the hole, so the pixel must equal the centre, whatever the background
    // is.
    EXPECT_EQ(ringAt(quarter, 45, 10), quarter.pixel(50, 50)) << "the hole is not filled";
    EXPECT_NE(ringAt(quarter, 45, 10), kValue);

    const QImage full = renderRing(1.0);
    for (double angle : {10, 100, 190, 280})
        EXPECT_EQ(ringAt(full, angle), kValue) << angle;
    // NaN, negative values and minus infinity all count as nothing filled and leave the bare
    // track.
    for (double bad : {kNaN, -0.5, -std::numeric_limits<double>::infinity()}) {
        const QImage trackOnly = renderRing(bad);
        for (double angle : {10, 100, 190, 280})
            EXPECT_EQ(ringAt(trackOnly, angle), kTrack) << bad << " " << angle;
    }

    // The half ring fills from 9 o'clock over the top.
    const QImage half = renderRing(0.5, true);
    // Half of the 180 degree arc is 90 degrees, from 270 to 360 on the clock, so 350 is still lit
    // and 10 is not.
    EXPECT_EQ(ringAt(half, 280), kValue);
    EXPECT_EQ(ringAt(half, 350), kValue);
    EXPECT_EQ(ringAt(half, 10), kTrack);
    EXPECT_NE(ringAt(half, 200), kTrack) << "the lower half is not drawn";
    EXPECT_NE(ringAt(half, 160), kValue);
}

TEST(RoundProgressBar, RadiiComeFromTheWidthAndThickness) {
    RoundProgressBar ring;
    ring.resize(100, 100);
    EXPECT_EQ(ring.thickness, 25);
    const QPainterPath whole = ring.segmentWithStart(0, 360);
    EXPECT_EQ(whole.boundingRect().toAlignedRect(), QRect(0, 0, 100, 100));
    // The centre is (50, 50): this point is 38 away, inside the band from 25 to 50, and the next
    // one is only 24 away.
    EXPECT_TRUE(whole.contains(QPointF(50, 88)));
    EXPECT_FALSE(whole.contains(QPointF(50, 74))) << "the inner radius is 25";
    EXPECT_FALSE(whole.contains(QPointF(50, 50)));

    // Narrower than twice its thickness: the inner radius is below 0, so the ring is a sector.
    ring.resize(40, 40);
    // The outer radius is now 20 and the thickness still 25, which puts the inner radius at -5.
    const QPainterPath sector = ring.segmentWithStart(0, 90);
    EXPECT_TRUE(sector.contains(QPointF(25, 25)));
    EXPECT_FALSE(sector.contains(QPointF(15, 25)));
    EXPECT_TRUE(sector.contains(QPointF(21, 21))) << "down to the centre";
}

TEST(BarGraph, FillWidths) {
    struct Case {
        double percentage;
        double width;
        int fill;
    };
    // A tiny positive fraction still shows one pixel. The width is cut to whole points before
    // multiplying: 200 * 0.999 = 199.8 gives 199, while 200.7 * 0.999 would give 200. Infinity
    // counts as 0, though 1.5 is limited to the full width.
    const Case cases[] = {
        {0.001, 200, 1},     {0, 200, 0},
        {0.5, 200, 100},     {1.5, 200, 200},
        {0.999, 200.7, 199}, {kNaN, 200, 0},
        {-0.2, 200, 0},      {std::numeric_limits<double>::infinity(), 200, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BarGraph::fillWidth(c.percentage, c.width), c.fill) << c.percentage;

    BarGraph bar;
    bar.resize(200, 10);
    bar.percentage = 1.5;
    const QImage image = bar.grab().toImage();
    // Drawing writes the limited value back into the field, so this holds only after the grab.
    EXPECT_EQ(bar.percentage, 1) << "stored back when drawn";
    const QRgb background = QColor::fromRgbF(0.078f, 0.078f, 0.078f).rgb();
    // The blue bar image, out to the right end.
    for (const int x : {2, 100, 197}) {
        const QColor fill = image.pixelColor(x, 5);
        EXPECT_GT(fill.blue(), fill.red() + 60) << x;
        EXPECT_EQ(image.pixel(x, 5), image.pixel(100, 5)) << x;
    }
    bar.percentage = 0.5;
    bar.color = Qt::red;
    const QImage red = bar.grab().toImage();
    // Half of 200 covers pixels 0 to 99, so 99 is the last red one and 100 is background.
    EXPECT_EQ(red.pixel(50, 5), qRgb(255, 0, 0));
    EXPECT_EQ(red.pixel(99, 5), qRgb(255, 0, 0));
    EXPECT_EQ(red.pixel(100, 5), background);
    EXPECT_EQ(red.pixel(150, 5), background);
}

TEST(DiskSizesBarGraph, Segments) {
    const auto widths = [](const std::vector<double>& sizes) {
        std::vector<std::pair<std::string, double>> out;
        for (const auto& s : DiskSizesBarGraph::segments(sizes, 200))
            out.emplace_back(s.image, s.width);
        return out;
    };
    using W = std::vector<std::pair<std::string, double>>;
    // Widths are running totals, listed widest first: 10 + 30 + 60 takes all 200 points, 10 + 30
    // takes 80 and 10 takes 20. Painted in that order, each narrower segment leaves a strip of the
    // one before it.
    EXPECT_EQ(widths({10, 30, 60}),
              (W{{"stats-bar-yellow", 200}, {"stats-bar-purple", 80}, {"stats-bar-orange", 20}}));
    const W eight = widths({1, 1, 1, 1, 1, 1, 1, 1});
    ASSERT_EQ(eight.size(), 6u) << "the first three share the blue segment";
    // Each size is an eighth of 200, or 25 points, so the three that share blue reach 75.
    EXPECT_EQ(eight[5], (std::pair<std::string, double>{"stats-bar-blue", 75}));
    EXPECT_TRUE(widths({}).empty());
    EXPECT_TRUE(widths({0, 0}).empty()) << "sizes adding up to 0 draw only the background";
    // NaN and negative sizes count as 0 but keep their segments, so 50 is the whole total.
    EXPECT_EQ(widths({kNaN, -5, 50}),
              (W{{"stats-bar-yellow", 200}, {"stats-bar-purple", 0}, {"stats-bar-orange", 0}}));

    DiskSizesBarGraph bar;
    bar.resize(200, 10);
    bar.data = {0, 0};
    bar.totalSize = 99;
    const QImage image = bar.grab().toImage();
    // The total is worked out from the data on drawing, which overwrites the 99 set above.
    EXPECT_EQ(bar.totalSize, 0);
    EXPECT_EQ(image.pixel(100, 5), QColor::fromRgbF(0.078f, 0.078f, 0.078f).rgb());
}

} // namespace
