// The named images: every one is drawn at its size for any pixel ratio, and the table of names that
// kit/Artwork.md gives matches the registry.
#include "kit/ImageRegistry.h"

#include "KitTestSupport.h"
#include "kit/KitImage.h"

#include <QFile>
#include <QPainter>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// A name with "{a,b}" or "{1..3}" in it stands for each name it spells.
QStringList expanded(const QString& name) {
    // The pattern finds the first brace group alone and stops at its nearest closing brace; any
    // later group is left to the recursion below.
    static const QRegularExpression braces(R"(\{([^}]*)\})");
    const QRegularExpressionMatch match = braces.match(name);
    if (!match.hasMatch())
        return {name};
    QStringList choices = match.captured(1).split(',');
    // A comma list has no "..", so it splits into one part and keeps its choices. "1..3" splits
    // into two and becomes 1, 2, 3, both ends included.
    if (const QStringList range = match.captured(1).split(".."); range.size() == 2) {
        choices.clear();
        for (int number = range[0].toInt(); number <= range[1].toInt(); ++number)
            choices << QString::number(number);
    }
    QStringList names;
    // Each call replaces one group, so the recursion ends once no braces are left.
    // "x-{a,b}-{1..2}" gives x-a-1, x-a-2, x-b-1 and x-b-2, in that order.
    for (const QString& choice : choices)
        names << expanded(name.left(match.capturedStart()) + choice + name.mid(match.capturedEnd()));
    return names;
}

// Reads the names and sizes from the Markdown table. The map sorts the names and joins duplicates,
// where the last row wins.
QMap<QString, QSize> documentedImages() {
    QFile table(QStringLiteral(ORVIX_SOURCE_DIR) + "/kit/Artwork.md");
    EXPECT_TRUE(table.open(QIODevice::ReadOnly));
    QMap<QString, QSize> images;
    // The multiline option lets ^ match at each row instead of just at the start of the text. A
    // heading or separator row drops out because its second column is not digits, an x and digits.
    const QRegularExpression row(R"(^\| ([a-zA-Z0-9{}.,-]+) \| (\d+)x(\d+) \|)",
                                 QRegularExpression::MultilineOption);
    for (const QRegularExpressionMatch& match : row.globalMatch(QString::fromUtf8(table.readAll()))) {
        for (const QString& name : expanded(match.captured(1)))
            images.insert(name, QSize(match.captured(2).toInt(), match.captured(3).toInt()));
    }
    return images;
}

TEST(ImageRegistry, TheTableOfNamesMatchesTheRegistry) {
    const ImageRegistry& registry = ImageRegistry::shared();
    const QMap<QString, QSize> documented = documentedImages();
    // Comparing whole lists catches a name missing on either side. The map's keys come in
    // ascending order, so names() has to give that order too.
    EXPECT_EQ(QStringList(documented.keys()), registry.names());
    for (auto image = documented.cbegin(); image != documented.cend(); ++image)
        EXPECT_EQ(registry.size(image.key()), image.value()) << image.key().toStdString();
}

TEST(ImageRegistry, EveryImageIsDrawnAtEachRatio) {
    const ImageRegistry& registry = ImageRegistry::shared();
    for (const QString& name : registry.names()) {
        for (const qreal ratio : {1.0, 2.0}) {
            const QImage image = registry.render(name, ratio);
            // The size is in device pixels: an image of 10 x 10 must be 20 x 20 at ratio 2.
            EXPECT_EQ(image.size(), registry.size(name) * ratio) << name.toStdString();
            EXPECT_EQ(image.devicePixelRatio(), ratio) << name.toStdString();
            // One pixel that isn't fully transparent is enough, and both loops stop there.
            bool inked = false;
            for (int y = 0; y < image.height() && !inked; ++y) {
                for (int x = 0; x < image.width() && !inked; ++x)
                    inked = image.pixelColor(x, y).alpha() > 0;
            }
            EXPECT_TRUE(inked) << name.toStdString() << " is blank";
        }
    }
}

TEST(ImageRegistry, UnknownNamesGiveNullImages) {
    // An unknown name is no error: it gives a null image of size zero, which callers can test for.
    const KitImage missing = KitImage::named("no-such-image");
    EXPECT_TRUE(missing.isNull());
    EXPECT_EQ(missing.size(), QSizeF(0, 0));
    const KitImage swatch = KitImage::named("stats-label-blue");
    EXPECT_EQ(swatch.name(), "stats-label-blue");
    EXPECT_EQ(swatch.size(), QSizeF(10, 10));
    EXPECT_TRUE(swatch == KitImage::named("stats-label-blue"));
}

// A sheet of every image at twice its size, on the page colour, for looking at.
TEST(ImageRegistry, ContactSheet) {
    const ImageRegistry& registry = ImageRegistry::shared();
    const QStringList names = registry.names();
    const int cell = 120;
    const int columns = 10;
    // The columns are fixed and the rows are rounded up: 11 names need (11 + 9) / 10 = 2 rows, so
    // the sheet is 2400 x 480 pixels.
    QImage sheet(columns * cell * 2, int((names.size() + columns - 1) / columns) * cell * 2,
                 QImage::Format_ARGB32_Premultiplied);
    // From here the painter counts in logical units, so a cell of 120 covers 240 pixels.
    sheet.setDevicePixelRatio(2);
    sheet.fill(QColor::fromRgbF(0.121f, 0.121f, 0.121f));
    QPainter painter(&sheet);
    painter.setPen(QColor(140, 140, 140));
    QFont font = painter.font();
    font.setPixelSize(9);
    painter.setFont(font);
    for (int i = 0; i < names.size(); ++i) {
        const QPointF origin((i % columns) * cell, (i / columns) * cell);
        const KitImage image = KitImage::named(names[i]);
        const QSizeF natural = image.size();
        // An image grows at most threefold and shrinks to fit its cell, less 10 across for margins
        // and 24 down for the name. One of 10 x 10 is drawn at 30 x 30; one of 220 x 48 gets the
        // scale 110 / 220 = 0.5.
        const qreal scale = std::min({3.0, (cell - 10) / natural.width(), (cell - 24) / natural.height()});
        const QSizeF size = natural * scale;
        image.drawInRect(painter, QRectF(origin + QPointF(5, 5), size));
        painter.drawText(QRectF(origin.x() + 2, origin.y() + cell - 16, cell - 4, 14), names[i]);
    }
    painter.end();
    KitTestSupport::savePicture(sheet, "named-images");
}

} // namespace
