// Stretchable images: how a source is cut and how the parts fill a rectangle.
#include "kit/VNKImage.h"

#include "KitTestSupport.h"

#include <QPainter>

#include <cmath>
#include <gtest/gtest.h>

namespace {

// A source whose regions have their own colours: columns of the given widths, rows of the given heights.
KitImage regions(const QString& name, std::array<int, 3> columns, std::array<int, 3> rows) {
    // Corners are red, edges green and the centre blue, so a sampled pixel tells which kind of
    // part it came from. With row heights {0, 10, 0} only the middle row has any area, and the
    // image reads green, blue, green from left to right.
    const QColor colours[3][3] = {
        {Qt::red, Qt::green, Qt::red}, {Qt::green, Qt::blue, Qt::green}, {Qt::red, Qt::green, Qt::red}};
    // The new image holds undefined pixels. It needs no clearing because the nine rectangles
    // together cover it completely.
    QImage image(columns[0] + columns[1] + columns[2], rows[0] + rows[1] + rows[2],
                 QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    int y = 0;
    for (int row = 0; row < 3; ++row) {
        int x = 0;
        for (int column = 0; column < 3; ++column) {
            painter.fillRect(x, y, columns[column], rows[row], colours[row][column]);
            x += columns[column];
        }
        y += rows[row];
    }
    // The name matters beyond labelling: the caching factories tested below find an earlier cut by
    // it.
    return KitImage::fromImage(image, name);
}

// Draws on a transparent canvas, so a pixel that the image does not touch keeps alpha 0, and a
// draw that does nothing leaves the canvas equal to a cleared one.
QImage drawn(const KitImage& image, QSize size, qreal alpha = 1.0) {
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    image.drawInRect(painter, QRectF(QPointF(0, 0), size), alpha);
    return canvas;
}

TEST(VNKImage, PartSizesOfEachCut) {
    struct Case {
        const char* what;
        VNKImage image;
        std::vector<QRectF> parts;
    };
    // The first source is 60 x 10 with a single visible row, the second 30 x 30.
    const KitImage wide = regions("wide", {20, 20, 20}, {0, 10, 0});
    const KitImage square = regions("square", {10, 10, 10}, {10, 10, 10});
    // The middle is what the caps leave over: 60 - 20 - 20 = 20 across for the horizontal cut, 30
    // - 5 - 10 = 15 down for the vertical one. With two caps of 20 in a height of 30, the bottom
    // cap starts at 10 and the top cap reaches 20, so the two overlap.
    const Case cases[] = {
        {"horizontal", VNKImage::horizontal(wide, 20), {{0, 0, 20, 10}, {20, 0, 20, 10}, {40, 0, 20, 10}}},
        {"vertical", VNKImage::vertical(square, 5, 10), {{0, 0, 30, 5}, {0, 5, 30, 15}, {0, 20, 30, 10}}},
        // Caps that take the whole height still leave a middle of one point, just above the bottom cap.
        {"vertical, caps too high",
         VNKImage::vertical(square, 20, 20),
         {{0, 0, 30, 20}, {0, 9, 30, 1}, {0, 10, 30, 20}}},
        {"nine parts",
         VNKImage::ninePart(square, 10, 10),
         {{0, 0, 10, 10},
          {10, 0, 10, 10},
          {20, 0, 10, 10},
          {0, 10, 10, 10},
          {10, 10, 10, 10},
          {20, 10, 10, 10},
          {0, 20, 10, 10},
          {10, 20, 10, 10},
          {20, 20, 10, 10}}},
    };
    for (const Case& c : cases) {
        // Parts are numbered from 1, row by row and from left to right, while the vector counts
        // from 0.
        for (size_t i = 0; i < c.parts.size(); ++i)
            EXPECT_EQ(c.image.partRect(int(i) + 1), c.parts[i]) << c.what << " part " << i + 1;
    }
}

TEST(VNKImage, HorizontalCutStretchesOnlyItsMiddle) {
    const VNKImage image = VNKImage::horizontal(regions("h-stretch", {20, 20, 20}, {0, 10, 0}), 20);
    // In 200 points the caps keep their 20, so the blue middle runs from 20 to 180. The samples
    // sit close to both seams, where a cap that had been scaled along would show the wrong colour.
    const QImage canvas = drawn(image, {200, 10});
    KitTestSupport::savePicture(canvas, "three-part-200");
    EXPECT_EQ(canvas.pixelColor(19, 5), QColor(Qt::green));
    EXPECT_EQ(canvas.pixelColor(21, 5), QColor(Qt::blue));
    EXPECT_EQ(canvas.pixelColor(178, 5), QColor(Qt::blue));
    EXPECT_EQ(canvas.pixelColor(181, 5), QColor(Qt::green));
}

TEST(VNKImage, NinePartsDrawnAtHalfAlpha) {
    const VNKImage image = VNKImage::ninePart(regions("nine-alpha", {10, 10, 10}, {10, 10, 10}), 10, 10);
    // The caps stay 10 points wide and high, so each sample lies well inside one of the nine parts
    // of the 200 x 100 canvas.
    const QImage canvas = drawn(image, {200, 100}, 0.5);
    KitTestSupport::savePicture(canvas, "nine-part-200x100-half");
    const struct {
        QPoint point;
        QColor colour;
    } expected[] = {{{5, 5}, Qt::red},    {{100, 5}, Qt::green},  {{194, 5}, Qt::red},
                    {{5, 50}, Qt::green}, {{100, 50}, Qt::blue},  {{194, 50}, Qt::green},
                    {{5, 94}, Qt::red},   {{100, 94}, Qt::green}, {{194, 94}, Qt::red}};
    for (const auto& e : expected) {
        const QColor pixel = canvas.pixelColor(e.point);
        // Half of 255 is no whole number, so the stored alpha is 127 or 128, and the tolerance of
        // 0.01 admits both. If two parts covered the same pixel, its alpha would be 0.75 instead.
        EXPECT_NEAR(pixel.alphaF(), 0.5, 0.01) << e.point.x() << "," << e.point.y();
        QColor opaque = pixel;
        // pixelColor() undoes the premultiplication, so the colour channels are back at full
        // strength and just the alpha has to be evened out before comparing.
        opaque.setAlpha(255);
        EXPECT_EQ(opaque.rgb(), e.colour.rgb()) << e.point.x() << "," << e.point.y();
    }
}

TEST(VNKImage, NonFiniteAlphaOrRectangleDrawsNothing) {
    const VNKImage image = VNKImage::horizontal(regions("non-finite", {20, 20, 20}, {0, 10, 0}), 20);
    QImage clear(60, 10, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    // The target has the source's own size of 60 x 10, so a draw that went ahead would be sure to
    // leave visible pixels.
    EXPECT_EQ(drawn(image, {60, 10}, std::nan("")), clear);
    EXPECT_EQ(drawn(image, {60, 10}, INFINITY), clear);
    // The copy shares its pixels with the cleared image until the painter starts on it; Qt then
    // separates them, and the reference stays unpainted.
    QImage canvas = clear;
    QPainter painter(&canvas);
    image.drawInRect(painter, QRectF(0, 0, std::nan(""), 10));
    image.drawInRect(painter, QRectF(0, 0, INFINITY, 10));
    // Painting has to be finished before the canvas is compared.
    painter.end();
    EXPECT_EQ(canvas, clear);
}

TEST(VNKImage, EmptySourceGivesAnImageWithoutParts) {
    const VNKImage image = VNKImage::horizontal(KitImage::fromImage(QImage(), "empty"), 10);
    // A cut of an empty image is not the same as a null one: the object exists but its kind is
    // None, and drawing it leaves the canvas as it was.
    EXPECT_FALSE(image.isNull());
    EXPECT_EQ(image.kind(), VNKImage::Kind::None);
    const QImage canvas = drawn(image, {50, 20});
    EXPECT_EQ(canvas, [] {
        QImage clear(50, 20, QImage::Format_ARGB32_Premultiplied);
        clear.fill(Qt::transparent);
        return clear;
    }());
}

TEST(VNKImage, FactoriesKeepTheFirstCutOfAName) {
    // The name must not be used by another test that goes through these factories, or the cut made
    // there could come back here.
    const KitImage source = regions("cached-once", {20, 20, 20}, {0, 10, 0});
    const VNKImage first = VNKImage::threePartImageFromImage(source, 20);
    // The second call asks for caps of 5 but gets the stored cut with caps of 20, because the name
    // alone decides and the new size is ignored.
    const VNKImage second = VNKImage::threePartImageFromImage(source, 5);
    EXPECT_TRUE(first == second);
    EXPECT_EQ(second.partRect(1).width(), 20);

    // Without a name there is nothing to store the cut under, and the result is a null image. A
    // path that cannot be read gives the same.
    EXPECT_TRUE(VNKImage::threePartImageFromImage(regions({}, {5, 5, 5}, {0, 5, 0}), 5).isNull());
    EXPECT_TRUE(VNKImage::threePartImageFromPath("/nonexistent/button.png", 5).isNull());
}

TEST(VNKImage, InsetsChooseTheCut) {
    const KitImage source = regions("insets", {10, 10, 10}, {10, 10, 10});
    struct Case {
        QMarginsF insets; // left, top, right, bottom
        VNKImage::Kind kind;
        QRectF lastPart;
    };
    // Left and top choose the cut: left alone gives a horizontal one, top alone a vertical one,
    // both give nine parts, and right or bottom without them give none. A left inset of 8 alone
    // serves for the right cap too, which starts at 30 - 8 = 22. In the rows with a top inset, the
    // missing far insets take everything but one point of middle: 30 - 6 - 1 = 23 down and 30 - 4
    // - 1 = 25 across.
    const Case cases[] = {
        {{8, 0, 0, 0}, VNKImage::Kind::Horizontal, {22, 0, 8, 30}},
        {{8, 0, 25, 0}, VNKImage::Kind::Horizontal, {9, 0, 21, 30}}, // cut back to keep one point of middle
        {{0, 6, 0, 0}, VNKImage::Kind::Vertical, {0, 7, 30, 23}},
        {{4, 6, 0, 0}, VNKImage::Kind::NinePart, {5, 7, 25, 23}},
        {{0, 0, 5, 5}, VNKImage::Kind::None, {}},
    };
    for (const Case& c : cases) {
        // All rows use one source under one name and still get different cuts, so here, unlike in
        // the test above, the name alone does not pick the result.
        const VNKImage image = VNKImage::stretchableImageWithInsets(source, c.insets);
        EXPECT_EQ(image.kind(), c.kind) << c.insets.left() << " " << c.insets.top();
        // The last part is number 9 of nine or number 3 of three. For a cut of kind None, part 3
        // is an empty rectangle.
        EXPECT_EQ(image.partRect(c.kind == VNKImage::Kind::NinePart ? 9 : 3), c.lastPart)
            << c.insets.left() << " " << c.insets.top();
    }
}

TEST(VNKImage, PartsFollowTheDevicePixelRatio) {
    const VNKImage image = VNKImage::horizontal(regions("ratio", {20, 20, 20}, {0, 10, 0}), 20);
    QImage canvas(400, 20, QImage::Format_ARGB32_Premultiplied);
    // The ratio is set before the painter starts, so that the painter works in points: 400 x 20
    // pixels become 200 x 10 points.
    canvas.setDevicePixelRatio(2);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    image.drawInRect(painter, QRectF(0, 0, 200, 10));
    painter.end();
    // pixelColor() counts pixels, not points. The cap of 20 points ends at pixel 40, with green
    // just before it and blue just after.
    EXPECT_EQ(canvas.pixelColor(39, 10), QColor(Qt::green));
    EXPECT_EQ(canvas.pixelColor(41, 10), QColor(Qt::blue));
}

} // namespace
