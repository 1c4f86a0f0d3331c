/*
 * Checks the pixels that HistoryGraphRenderer paints from a prepared model and how it reuses its
 * last image. Scene ties the two together: it moves the model to a new identifier and hands the
 * number of new points to render, which shifts the picture and redraws a strip at its right end.
 * Errors in shifting would add up from step to step, so several tests compare the result with what
 * a fresh renderer draws from the same points. The others read single pixels, with row 0 at the
 * top and the newest sample at the right.
 */
#include "graphs/HistoryGraphRenderer.h"

#include "FakeGraphSource.h"

#include <QColor>

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Both colors are opaque, and the stroke has clearly more blue than the fill, which lets a test
// tell the line from the area below it.
const QColor kFill = QColor::fromRgbF(0.054f, 0.38f, 0.537f);
const QColor kStroke = QColor::fromRgbF(0.168f, 0.729f, 0.988f);

GraphSeries filledSeries(int index, std::vector<int> keys) {
    GraphSeries s;
    s.index = index;
    s.keys = std::move(keys);
    s.divide = 100;
    s.fillColor = kFill;
    s.strokeColor = kStroke;
    return s;
}

struct Scene {
    std::shared_ptr<FakeGraphSource> source = std::make_shared<FakeGraphSource>();
    HistoryGraphModel model;
    HistoryGraphRenderer renderer;

    explicit Scene(std::vector<GraphSeries> graphs, int visibleSamples = 600) : model(3, visibleSamples) {
        model.setSources({source});
        model.setConfig({std::move(graphs)});
    }
    // Nothing is rendered when the model has nothing to add, so the renderer keeps its previous
    // image and the caller gets false.
    bool advanceTo(double latest) {
        model.setLatestSampleID(latest);
        const std::optional<qint64> newPoints = model.preparePoints();
        if (newPoints)
            renderer.render(model, *newPoints);
        return newPoints.has_value();
    }
    // The same points drawn from scratch.
    QImage fullRedraw() const {
        // A new renderer has no picture to shift. It reads the model as it stands, without
        // preparing points again, so both images come from the same data.
        HistoryGraphRenderer fresh;
        fresh.setDrawingSize(renderer.drawingSize());
        fresh.render(model, model.visibleSamples());
        return fresh.image();
    }
};

// A wavy series, so that a wrong shift shows.
void fillWave(FakeGraphSource& source, qint64 first, qint64 last) {
    // Neighbouring identifiers get values far apart, such as 42, 79 and 26 for 1 to 3, so an error
    // of one column changes many pixels. The two slots add up to at most 94 + 6 = 100, which keeps
    // a series divided by 100 within the graph.
    for (qint64 id = first; id <= last; ++id)
        source.samples[id] = {double(id), {double((id * 37) % 90 + 5), double((id * 11) % 7), 0}};
}

// Pixels that differ by more than antialiasing rounding (which depends a little on where a path starts and
// is clipped), right of the given column.
int differingPixels(const QImage& a, const QImage& b, int fromColumn = 0) {
    // A pixel counts once, however many of its channels are off by more than 8.
    const auto far = [](int p, int q) { return std::abs(p - q) > 8; };
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = fromColumn; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            count += far(p.red(), q.red()) || far(p.green(), q.green()) || far(p.blue(), q.blue()) ||
                     far(p.alpha(), q.alpha());
        }
    return count;
}

TEST(HistoryGraphRenderer, StripAndShiftWidths) {
    struct Case {
        int width;
        int group;
        qint64 newPoints;
        HistoryGraphRenderer::Strip expected;
    };
    // Expected are the point width, the strip and the shift. A point is width * group / 600 wide:
    // 1800 gives 3, so two new points shift by 6, and the strip takes four points more, (2 + 4) *
    // 3 = 18. Without new points a strip of 3 is still redrawn, since the newest point may have
    // changed. 10000 points are held to the 600 that fit.
    const Case cases[] = {
        {600, 1, 1, {1, 5, 1}},   {600, 4, 1, {4, 20, 4}},        {600, 1, 0, {1, 3, 0}},
        {1800, 1, 2, {3, 18, 6}}, {600, 1, 10000, {1, 604, 600}},
    };
    for (const Case& c : cases) {
        const auto strip = HistoryGraphRenderer::stripFor(c.width, c.group, c.newPoints);
        EXPECT_EQ(strip.pointWidth, c.expected.pointWidth) << c.width << " " << c.group << " " << c.newPoints;
        EXPECT_EQ(strip.strip, c.expected.strip) << c.width << " " << c.group << " " << c.newPoints;
        EXPECT_EQ(strip.shift, c.expected.shift) << c.width << " " << c.group << " " << c.newPoints;
    }
}

TEST(HistoryGraphRenderer, AFlatHalfSeriesFillsTheLowerHalf) {
    Scene scene({filledSeries(0, {0})});
    scene.source->fill(1, 600, {50, 0, 0});
    ASSERT_TRUE(scene.advanceTo(600));
    const QImage& image = scene.renderer.image();
    ASSERT_EQ(image.size(), QSize(600, 300));
    // Columns near both ends and in the middle, since the series has to reach across the whole
    // width.
    for (int x : {5, 300, 595}) {
        EXPECT_EQ(image.pixelColor(x, 280).rgba(), kFill.rgba()) << x;
        EXPECT_EQ(image.pixelColor(x, 151).rgba(), kFill.rgba()) << x;
        EXPECT_EQ(image.pixelColor(x, 140).alpha(), 0) << x;
        EXPECT_EQ(image.pixelColor(x, 10).alpha(), 0) << x;
        // The 1-point line sits on the boundary between rows 149 and 150.
        EXPECT_GT(image.pixelColor(x, 149).alpha(), 100) << x;
        EXPECT_GT(image.pixelColor(x, 149).blue(), image.pixelColor(x, 280).blue()) << x;
    }
}

TEST(HistoryGraphRenderer, APointOfZeroIsTwoHighAndEmptyPointsAreNotDrawn) {
    Scene scene({filledSeries(0, {0})});
    scene.source->fill(1, 300, {0, 0, 0});
    ASSERT_TRUE(scene.advanceTo(600));
    const QImage& image = scene.renderer.image();
    // Identifiers 301 to 600 (the right half) are empty.
    EXPECT_EQ(image.pixelColor(450, 299).alpha(), 0);
    // A zero still fills rows 298 and 299, so a present sample of 0 can be told from a missing
    // one.
    EXPECT_EQ(image.pixelColor(100, 299).rgba(), kFill.rgba());
    EXPECT_GT(image.pixelColor(100, 297).alpha(), 0) << "the line on top";
    EXPECT_EQ(image.pixelColor(100, 295).alpha(), 0);
}

TEST(HistoryGraphRenderer, AShiftedImageMatchesAFullRedraw) {
    // 150 visible samples put four identifiers in a point. The steps to 1001, 1002 and 1018 then
    // only change the newest point, while 1017 moves by three points at once.
    for (int visible : {600, 150}) {
        // The sum is listed before its first part, so the smaller area is painted over the larger
        // one.
        Scene scene({filledSeries(1, {0, 1}), filledSeries(0, {0})}, visible);
        fillWave(*scene.source, 1, 2000);
        ASSERT_TRUE(scene.advanceTo(1000));
        for (double latest : {1001.0, 1002.0, 1005.0, 1017.0, 1018.0}) {
            ASSERT_TRUE(scene.advanceTo(latest));
            // The oldest point ends the paths in a full redraw but not in the shifted image.
            const int oldestPoint = 600 / visible + 1;
            EXPECT_EQ(differingPixels(scene.renderer.image(), scene.fullRedraw(), oldestPoint), 0)
                << visible << " " << latest;
        }
    }
}

TEST(HistoryGraphRenderer, AnImageShiftedHundredsOfTimesStillMatchesAFullRedraw) {
    // Far enough for the picture to be moved back to the start of its buffer more than once.
    Scene scene({filledSeries(1, {0, 1}), filledSeries(0, {0})});
    fillWave(*scene.source, 1, 2000);
    ASSERT_TRUE(scene.advanceTo(1000));
    for (double latest = 1001; latest <= 1400; ++latest) {
        ASSERT_TRUE(scene.advanceTo(latest));
        if (int(latest) % 40 == 0) {
            EXPECT_EQ(differingPixels(scene.renderer.image(), scene.fullRedraw(), 2), 0) << latest;
        }
    }
}

TEST(HistoryGraphRenderer, AJumpWiderThanTheGraphRedrawsEverything) {
    Scene scene({filledSeries(0, {0})});
    fillWave(*scene.source, 1, 2000);
    ASSERT_TRUE(scene.advanceTo(700));
    // The old wave is removed and replaced by a flat half, so anything left over from the earlier
    // picture would show as a difference.
    scene.source->samples.clear();
    scene.source->fill(1000, 1700, {50, 0, 0});
    ASSERT_TRUE(scene.advanceTo(1700));
    // Compared from column 0: after 1000 new identifiers nothing old is left, so the oldest point
    // is drawn alike in both images.
    EXPECT_EQ(differingPixels(scene.renderer.image(), scene.fullRedraw()), 0);
    EXPECT_EQ(scene.renderer.image().pixelColor(2, 280).rgba(), kFill.rgba());
}

TEST(HistoryGraphRenderer, ASeriesWithAModeLimitIsLeftOutAboveIt) {
    GraphSeries limited = filledSeries(0, {0});
    limited.storageModeLimit = 1;
    // The limit itself is still drawn: mode 1 shows the fill, mode 2 leaves the pixel clear.
    for (qint64 mode : {1, 2}) {
        Scene scene({limited});
        scene.model.setStorageMode(mode);
        scene.source->fill(1, 600, {50, 0, 0});
        ASSERT_TRUE(scene.advanceTo(600));
        EXPECT_EQ(scene.renderer.image().pixelColor(300, 280).alpha(), mode == 1 ? 255 : 0) << mode;
    }
}

TEST(HistoryGraphRenderer, ATwoSidedGraphDrawsUpAndDownFromTheMiddle) {
    GraphSeries up = filledSeries(0, {0});
    up.top = true;
    GraphSeries down = filledSeries(1, {1});
    down.bottom = true;
    down.flip = false;
    down.fillColor = Qt::red;
    down.strokeColor.reset();
    // Without lines the edge rows have the exact fill color, and the rows next to them stay clear.
    up.strokeColor.reset();
    Scene scene({up, down});
    // 100 fills the upper half completely, while 50 fills half of the lower one: 148 / 2 = 74
    // rows, 153 to 226.
    scene.source->fill(1, 600, {100, 50, 0});
    ASSERT_TRUE(scene.advanceTo(600));
    const QImage& image = scene.renderer.image();
    // h' = 148: the upper half spans rows 0..146 (y-up 153..301), the lower half 74 rows down from row 153.
    EXPECT_EQ(image.pixelColor(300, 0).rgba(), kFill.rgba());
    EXPECT_EQ(image.pixelColor(300, 146).rgba(), kFill.rgba());
    EXPECT_EQ(image.pixelColor(300, 148).alpha(), 0);
    EXPECT_EQ(image.pixelColor(300, 152).alpha(), 0);
    EXPECT_EQ(image.pixelColor(300, 154).rgba(), QColor(Qt::red).rgba());
    EXPECT_EQ(image.pixelColor(300, 226).rgba(), QColor(Qt::red).rgba());
    EXPECT_EQ(image.pixelColor(300, 228).alpha(), 0);
}

TEST(HistoryGraphRenderer, ANewDrawingSizeDropsTheImage) {
    Scene scene({filledSeries(0, {0})});
    scene.source->fill(1, 600, {50, 0, 0});
    ASSERT_TRUE(scene.advanceTo(600));
    EXPECT_TRUE(scene.renderer.hasImage());
    scene.renderer.setDrawingSize({1200, 600});
    EXPECT_FALSE(scene.renderer.hasImage());
    // Only one point is reported as new, but there is no picture to shift, so the whole graph must
    // be drawn. Column 10 lies far left of any strip for one point and shows that it was.
    scene.renderer.render(scene.model, 1);
    EXPECT_EQ(scene.renderer.image().size(), QSize(1200, 600));
    EXPECT_EQ(scene.renderer.image().pixelColor(10, 500).rgba(), kFill.rgba());
}

} // namespace
