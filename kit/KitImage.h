#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>

class QPainter;

// An image of the interface: a named image of the registry, rendered at the device pixel ratio it is drawn
// at, or a picture with fixed pixels (read from a file, or made by the program). It is a cheap handle; a
// null image has no name, a zero size and draws nothing.
class KitImage {
public:
    KitImage() = default;

    // The registry's image of that name; a null image (and a warning) for a name it does not know.
    static KitImage named(const QString& name);
    static KitImage fromImage(const QImage& image, const QString& name = {});
    // Named by the file's name; a null image when the file cannot be read.
    static KitImage fromFile(const QString& path);

    bool isNull() const { return !m_data; }
    QString name() const;
    // In points.
    QSizeF size() const;
    // The pixels at that ratio; an image with fixed pixels gives them as they are.
    QImage imageForRatio(qreal devicePixelRatio) const;

    // The whole image, scaled into the rectangle or placed at its own size, source over.
    void drawInRect(QPainter& painter, const QRectF& rect, qreal alpha = 1.0) const;
    void drawAtPoint(QPainter& painter, const QPointF& point, qreal alpha = 1.0) const;
    // Scaled about the rectangle's centre, as a layer with a scale transform shows it; nothing at scale 0.
    void drawScaled(QPainter& painter, const QRectF& rect, qreal scale) const;

    // What a handle refers to; subclasses of KitImage bring their own.
    class Data {
    public:
        Data(QString name, QSizeF size) : name(std::move(name)), size(size) {}
        virtual ~Data() = default;
        virtual QImage imageForRatio(qreal devicePixelRatio) const = 0;
        // Plain images scale their pixels into the rectangle.
        virtual void draw(QPainter& painter, const QRectF& rect) const;

        const QString name;
        const QSizeF size;
    };

    // The same image: one handle, or two handles of one registry name.
    bool operator==(const KitImage& other) const;

protected:
    explicit KitImage(std::shared_ptr<const Data> data) : m_data(std::move(data)) {}
    const Data* data() const { return m_data.get(); }

private:
    std::shared_ptr<const Data> m_data;
};

// The device pixel ratio a painter draws at.
qreal paintingRatio(const QPainter& painter);
