#pragma once

#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class QPainter;

// The program's named images. Each is a drawing of ours, made in points at the size its users give and
// rendered for the device pixel ratio it is shown at; a rendering is kept once made. kit/Artwork.md lists
// every name with its size and its users. Main thread only.
class ImageRegistry {
public:
    // Paints the image into a transparent canvas of the given size in points.
    using Drawing = std::function<void(QPainter& painter, const QSizeF& size)>;

    // Every image of the program.
    static ImageRegistry& shared();

    void add(const QString& name, QSize size, Drawing drawing);
    bool contains(const QString& name) const;
    // An invalid size for an unknown name.
    QSize size(const QString& name) const;
    QStringList names() const;
    // The image drawn at that ratio (its own device pixel ratio set); a null image for an unknown name.
    QImage render(const QString& name, qreal devicePixelRatio) const;

private:
    struct Entry {
        QSize size;
        Drawing drawing;
    };

    QHash<QString, Entry> m_entries;
    mutable QHash<QString, QImage> m_renderings;
};
