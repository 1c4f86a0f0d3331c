/*
 * Cuts a source image into three or nine parts and draws them so that the caps keep their length
 * while the middle stretches. The makers work out the part rectangles in source points and wrap
 * them in a Cut, which renders the parts to bitmaps at the first draw for a pixel ratio and keeps
 * them. horizontal(), vertical() and ninePart() build a new cut at each call, while the makers
 * that go through cached() share one table for the whole process.
 */
#include "kit/VNKImage.h"

#include <QHash>
#include <QPainter>

#include <cmath>

// The data behind a VNKImage. Its own size is 0 by 0 and imageForRatio() gives an empty image, so
// pixels come only from draw(). The bitmaps are filled in from const methods without a lock, so a
// cut must not be drawn from two threads at once.
class VNKImage::Cut : public KitImage::Data {
public:
    Cut(const KitImage& source, Kind kind, std::array<QRectF, 9> parts)
        : Data({}, QSizeF(0, 0))
        , kind(kind)
        , parts(parts)
        , m_source(source) {}

    QImage imageForRatio(qreal) const override { return {}; }
    void draw(QPainter& painter, const QRectF& rect) const override;

    const Kind kind;
    // Three-part cuts use slots 0 to 2 and leave the others as empty rectangles; nine-part cuts
    // fill all nine, row by row.
    const std::array<QRectF, 9> parts;

private:
    using PartImages = std::array<QImage, 9>;
    const PartImages& partImages(qreal ratio) const;
    void drawThreeParts(QPainter& painter, const QRectF& rect, const PartImages& images) const;
    void drawNineParts(QPainter& painter, const QRectF& rect, const PartImages& images) const;

    const KitImage m_source;
    // Keyed by pixel ratio, so drawing on screens of ratio 1 and 2 keeps a set of bitmaps for
    // each.
    mutable QHash<qreal, PartImages> m_partImages;
};

namespace {

QHash<QString, VNKImage>& imageCache() {
    // Built at first use, so it does not depend on the order in which static objects are
    // initialised.
    static QHash<QString, VNKImage> cache;
    return cache;
}

// The key alone decides what is found: with the source's name as key, a later call with other caps
// or another kind of cut returns the first one made. A null source or an empty key stores nothing.
// The result is a copy, because a later insert may move the entries.
VNKImage cached(const QString& key, const KitImage& source, const std::function<VNKImage()>& make) {
    if (source.isNull() || key.isEmpty())
        return {};
    auto found = imageCache().constFind(key);
    if (found == imageCache().cend())
        found = imageCache().insert(key, make());
    return *found;
}

// Two caps on a length that must keep one point of middle; a cap of 0 asks for the rest.
qreal secondCap(qreal length, qreal firstCap, qreal secondCap) {
    // For a length of 20 and a first cap of 6, rest is 20 - 6 - 1 = 13: a second cap of 0 or 15
    // gives 13, and one of 5 stays 5.
    const qreal rest = length - firstCap - 1;
    return secondCap <= 0 || secondCap > rest ? rest : secondCap;
}

// The nine regions of the source in reading order, for caps on each side.
std::array<QRectF, 9> gridParts(QSizeF size, qreal left, qreal right, qreal top, qreal bottom) {
    // A source 20 wide with caps of 8 gives columns at 0, 8 and 12, with widths 8, 4 and 8.
    const qreal xs[] = {0, left, size.width() - right};
    const qreal widths[] = {left, size.width() - left - right, right};
    const qreal ys[] = {0, top, size.height() - bottom};
    const qreal heights[] = {top, size.height() - top - bottom, bottom};
    std::array<QRectF, 9> parts;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            parts[row * 3 + column] = QRectF(xs[column], ys[row], widths[column], heights[row]);
    }
    return parts;
}

// Caps that together reach the source's width leave a middle of 0 or less, which isBlank() later
// drops.
std::array<QRectF, 9> rowParts(QSizeF size, qreal left, qreal right) {
    return {QRectF(0, 0, left, size.height()), QRectF(left, 0, size.width() - left - right, size.height()),
            QRectF(size.width() - right, 0, right, size.height())};
}

std::array<QRectF, 9> columnParts(QSizeF size, qreal top, qreal bottom) {
    // The middle is cut to whole points and placed against the bottom cap: a height of 20.5 with
    // caps of 8 gives 4, starting at 8.5. It is at least 1, so when the caps fill the source there
    // is still a middle, overlapping the top cap.
    const qreal middle = std::max<qreal>(1, std::trunc(size.height() - (top + bottom)));
    return {QRectF(0, 0, size.width(), top), QRectF(0, size.height() - bottom - middle, size.width(), middle),
            QRectF(0, size.height() - bottom, size.width(), bottom)};
}

bool isBlank(const QRectF& part) {
    return part.width() <= 0 || part.height() <= 0;
}

// Lengths of the caps and the middle along one axis of the destination; caps that do not fit shrink
// in proportion.
std::array<qreal, 3> spans(qreal length, qreal firstCap, qreal lastCap) {
    // Caps of 10 and 30 on a length of 20 shrink to 5 and 15 with no middle; on a length of 100
    // they stay and the middle gets 60.
    const qreal caps = firstCap + lastCap;
    if (caps > length && caps > 0)
        return {length * firstCap / caps, 0, length * lastCap / caps};
    return {firstCap, length - caps, lastCap};
}

} // namespace

const VNKImage::Cut::PartImages& VNKImage::Cut::partImages(qreal ratio) const {
    auto found = m_partImages.constFind(ratio);
    if (found != m_partImages.cend())
        return *found;
    PartImages images;
    const QImage source = m_source.imageForRatio(ratio);
    for (size_t i = 0; i < parts.size(); ++i) {
        const QRectF part = parts[i];
        // The slot keeps a null image, which both drawing methods test for.
        if (isBlank(part) || source.isNull())
            continue;
        // The bitmap is measured in device pixels, rounded: 5 points at ratio 1.5 are 7.5, so 8.
        QImage image((part.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        // Set before the painter opens, so that it works in points like the part rectangles.
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // The whole source is drawn, shifted so that the part's corner falls on the origin, and
        // the bitmap's edges clip the rest. With a bitmap of its own, a stretched part cannot
        // blend in pixels of its neighbours.
        painter.drawImage(QRectF(-part.topLeft(), m_source.size()), source);
        images[i] = image;
    }
    // The reference points into the hash and may not outlive the next insert, so use it within one
    // draw.
    return *m_partImages.insert(ratio, images);
}

void VNKImage::Cut::draw(QPainter& painter, const QRectF& rect) const {
    if (kind == Kind::None)
        return;
    const PartImages& images = partImages(paintingRatio(painter));
    if (kind == Kind::NinePart)
        drawNineParts(painter, rect, images);
    else
        drawThreeParts(painter, rect, images);
}

void VNKImage::Cut::drawThreeParts(QPainter& painter, const QRectF& rect, const PartImages& images) const {
    // One routine serves both directions: spans() divides the cut axis, and across it each part
    // fills the destination, so the caps keep their size along the cut only.
    const bool down = kind == Kind::Vertical;
    const auto along = down ? spans(rect.height(), parts[0].height(), parts[2].height())
                            : spans(rect.width(), parts[0].width(), parts[2].width());
    qreal offset = 0;
    for (int i = 0; i < 3; ++i) {
        const QRectF target = down ? QRectF(rect.x(), rect.y() + offset, rect.width(), along[i])
                                   : QRectF(rect.x() + offset, rect.y(), along[i], rect.height());
        if (!images[i].isNull() && !target.isEmpty())
            painter.drawImage(target, images[i]);
        // Advances past skipped parts too, which keeps the last cap at the far edge.
        offset += along[i];
    }
}

void VNKImage::Cut::drawNineParts(QPainter& painter, const QRectF& rect, const PartImages& images) const {
    // The corner parts carry the cap sizes: 0 and 2 for left and right, 0 and 6 for top and
    // bottom. Each axis shrinks on its own.
    const auto columns = spans(rect.width(), parts[0].width(), parts[2].width());
    const auto rows = spans(rect.height(), parts[0].height(), parts[6].height());
    qreal y = rect.y();
    for (int row = 0; row < 3; ++row) {
        qreal x = rect.x();
        for (int column = 0; column < 3; ++column) {
            const QImage& image = images[row * 3 + column];
            const QRectF target(x, y, columns[column], rows[row]);
            if (!image.isNull() && !target.isEmpty())
                painter.drawImage(target, image);
            x += columns[column];
        }
        y += rows[row];
    }
}

VNKImage::VNKImage(std::shared_ptr<const Cut> cut) : KitImage(std::move(cut)) {}

const VNKImage::Cut* VNKImage::cut() const {
    // The cast is unchecked, so a VNKImage must hold a Cut or nothing at all.
    return static_cast<const Cut*>(data());
}

VNKImage VNKImage::cutOf(const KitImage& source, Kind kind, const std::array<QRectF, 9>& parts) {
    // True only for a size of 0 by 0; such a source still gets a Cut, whose draw() paints nothing.
    if (source.size().isNull())
        return VNKImage(std::make_shared<Cut>(source, Kind::None, std::array<QRectF, 9>{}));
    return VNKImage(std::make_shared<Cut>(source, kind, parts));
}

VNKImage VNKImage::horizontal(const KitImage& source, int leftCapWidth) {
    return cutOf(source, Kind::Horizontal, rowParts(source.size(), leftCapWidth, leftCapWidth));
}

VNKImage VNKImage::vertical(const KitImage& source, int topCapHeight, int bottomCapHeight) {
    return cutOf(source, Kind::Vertical, columnParts(source.size(), topCapHeight, bottomCapHeight));
}

VNKImage VNKImage::ninePart(const KitImage& source, int leftCapWidth, int topCapHeight) {
    return cutOf(source, Kind::NinePart,
                 gridParts(source.size(), leftCapWidth, leftCapWidth, topCapHeight, topCapHeight));
}

VNKImage VNKImage::threePartImageFromImage(const KitImage& source, int leftCapWidth) {
    return cached(source.name(), source, [&] { return horizontal(source, leftCapWidth); });
}

VNKImage VNKImage::threePartImageFromImage(const KitImage& source, int topCapHeight, int bottomCapHeight) {
    return cached(source.name(), source, [&] { return vertical(source, topCapHeight, bottomCapHeight); });
}

VNKImage VNKImage::verticalThreePartImageFromImage(const KitImage& source, int capHeight) {
    return threePartImageFromImage(source, capHeight, capHeight);
}

VNKImage VNKImage::ninePartImage(const KitImage& source, int leftCapWidth, int topCapHeight) {
    return cached(source.name(), source, [&] { return ninePart(source, leftCapWidth, topCapHeight); });
}

VNKImage VNKImage::threePartImageFromPath(const QString& path, int leftCapWidth) {
    return threePartImageFromImage(KitImage::fromFile(path), leftCapWidth);
}

VNKImage VNKImage::ninePartImageFromPath(const QString& path, int leftCapWidth, int topCapHeight) {
    return ninePartImage(KitImage::fromFile(path), leftCapWidth, topCapHeight);
}

VNKImage VNKImage::stretchableImageWithInsets(const KitImage& source, const QMarginsF& insets) {
    // Insets are rounded to whole points in the key, so 4.2 and 4.4 share the cut made first.
    const QString key = QString::asprintf("%s - %.0f, %.0f, %.0f, %.0f", qUtf8Printable(source.name()),
                                          insets.left(), insets.right(), insets.top(), insets.bottom());
    return cached(source.isNull() ? QString() : key, source, [&] {
        const QSizeF size = source.size();
        const qreal left = insets.left();
        const qreal top = insets.top();
        if (left > 0 && top <= 0) {
            // A missing right inset mirrors the left one here: on a width of 20, a left of 6 gives
            // a right of 6 and a middle of 8. The branches below pass the 0 on, and secondCap()
            // answers 13, leaving a middle of 1.
            const qreal right = secondCap(size.width(), left, insets.right() > 0 ? insets.right() : left);
            return cutOf(source, Kind::Horizontal, rowParts(size, left, right));
        }
        if (left <= 0 && top > 0) {
            const qreal bottom = secondCap(size.height(), top, insets.bottom());
            return cutOf(source, Kind::Vertical, columnParts(size, top, bottom));
        }
        if (left > 0 && top > 0) {
            const qreal right = secondCap(size.width(), left, insets.right());
            const qreal bottom = secondCap(size.height(), top, insets.bottom());
            return cutOf(source, Kind::NinePart, gridParts(size, left, right, top, bottom));
        }
        // Right or bottom insets alone make no cut; the result draws nothing.
        return cutOf(source, Kind::None, {});
    });
}

VNKImage::Kind VNKImage::kind() const {
    return cut() ? cut()->kind : Kind::None;
}

QRectF VNKImage::partRect(int part) const {
    // Parts count from 1 here and from 0 in the array.
    if (!cut() || part < 1 || part > 9)
        return {};
    return cut()->parts[part - 1];
}
