#pragma once

#include "kit/KitImage.h"

#include <QMarginsF>

#include <array>

// An image cut once into three parts (left cap, middle, right cap; or top, middle, bottom) or nine (corners,
// edges, centre) and drawn stretched: the caps keep their size and the middle fills the rest. The image
// itself holds nothing but its parts; they are cut from the source at the device pixel ratio they are
// first drawn at, and kept. Cap sizes are whole points. Main thread only.
class VNKImage : public KitImage {
public:
    enum class Kind { None, Horizontal, Vertical, NinePart };

    // A null image (no cut at all).
    VNKImage() = default;

    // Parts 1 to 3: L x h, (w - 2L) x h, L x h. The middle is not clamped: a source narrower than 2L gives
    // an empty middle.
    static VNKImage horizontal(const KitImage& source, int leftCapWidth);
    // Parts 1 to 3 from the top: w x T, w x M, w x B, where M = h - (T + B), at least 1.
    static VNKImage vertical(const KitImage& source, int topCapHeight, int bottomCapHeight);
    // Corners L x T; edges and centre what is left between them; parts in reading order.
    static VNKImage ninePart(const KitImage& source, int leftCapWidth, int topCapHeight);

    // Cached by the image's name, whatever the caps: the first cut of a name is the only one. A null image
    // for a source without a name, or a file that cannot be read.
    static VNKImage threePartImageFromImage(const KitImage& source, int leftCapWidth);
    static VNKImage threePartImageFromImage(const KitImage& source, int topCapHeight, int bottomCapHeight);
    static VNKImage verticalThreePartImageFromImage(const KitImage& source, int capHeight);
    static VNKImage ninePartImage(const KitImage& source, int leftCapWidth, int topCapHeight);
    static VNKImage threePartImageFromPath(const QString& path, int leftCapWidth);
    static VNKImage ninePartImageFromPath(const QString& path, int leftCapWidth, int topCapHeight);

    // Cached by the name and the insets. Only left: a horizontal cut with caps left and right (right = left
    // when 0); only top: a vertical cut with caps top and bottom (bottom = h - top - 1 when 0); both: a
    // nine-part cut (right = w - left - 1, bottom = h - top - 1 when 0). A cap that would leave less than
    // one point of middle is cut back so that one is left. Other insets give an image without parts.
    static VNKImage stretchableImageWithInsets(const KitImage& source, const QMarginsF& insets);

    Kind kind() const;
    // Part 1 to 9 (three-part images use 1 to 3), in points: the region of the source that it holds.
    QRectF partRect(int part) const;

private:
    class Cut;
    explicit VNKImage(std::shared_ptr<const Cut> cut);
    // An image without parts when the source is empty.
    static VNKImage cutOf(const KitImage& source, Kind kind, const std::array<QRectF, 9>& parts);
    const Cut* cut() const;
};
