/*
 * Maps names to drawing functions and renders them on demand. The shared registry is filled from
 * Artwork on first use. render looks for a kept image by name and ratio before it paints a new
 * one.
 */
#include "kit/ImageRegistry.h"

#include "kit/Artwork.h"

#include <QPainter>

ImageRegistry& ImageRegistry::shared() {
    static ImageRegistry registry = [] {
        ImageRegistry images;
        Artwork::addAll(images);
        return images;
    }();
    return registry;
}

void ImageRegistry::add(const QString& name, QSize size, Drawing drawing) {
    m_entries.insert(name, {size, std::move(drawing)});
}

bool ImageRegistry::contains(const QString& name) const {
    return m_entries.contains(name);
}

QSize ImageRegistry::size(const QString& name) const {
    return m_entries.value(name).size;
}

QStringList ImageRegistry::names() const {
    QStringList names = m_entries.keys();
    names.sort();
    return names;
}

QImage ImageRegistry::render(const QString& name, qreal devicePixelRatio) const {
    const auto entry = m_entries.constFind(name);
    if (entry == m_entries.cend())
        return {};
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    // Each ratio has its own rendering, so one name can be kept both as "input@1" and "input@2".
    const QString key = name + u'@' + QString::number(ratio);
    const auto kept = m_renderings.constFind(key);
    if (kept != m_renderings.cend())
        return *kept;

    // The canvas is in pixels: 22 by 22 points at a ratio of 1.5 make 33 by 33.
    QImage image((QSizeF(entry->size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    // Set before the painter is made, so that the drawing can work in points.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        // The block ends the painter before the image is stored and returned.
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        entry->drawing(painter, QSizeF(entry->size));
    }
    m_renderings.insert(key, image);
    return image;
}
