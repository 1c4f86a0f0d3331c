/*
 * Gives images a cheap, shared handle over data that can produce pixels for a device pixel ratio.
 * The data made here either asks the registry by name or holds a fixed QImage. All drawing goes
 * through drawInRect, which checks the input and sets up the painter, and then Data::draw picks
 * the pixels for the painter's device. A handle without data is the null image, so the methods
 * test m_data before they use it.
 */
#include "kit/KitImage.h"

#include "kit/ImageRegistry.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QPaintDevice>
#include <QPainter>

#include <cmath>

Q_LOGGING_CATEGORY(kitImages, "orvix.kit.images")

namespace {

// Holds a name and no pixels, so one handle can be drawn sharply on devices of different ratios.
class RegisteredImage : public KitImage::Data {
public:
    using Data::Data;
    QImage imageForRatio(qreal devicePixelRatio) const override {
        return ImageRegistry::shared().render(name, devicePixelRatio);
    }
};

class FixedImage : public KitImage::Data {
public:
    // The size is in points: an image 44 pixels wide with a ratio of 2 is 22 wide.
    FixedImage(const QImage& image, const QString& name)
        : Data(name, image.deviceIndependentSize())
        , m_image(image) {}
    // The ratio is ignored, and drawing scales these same pixels into the target rectangle.
    QImage imageForRatio(qreal) const override { return m_image; }

private:
    const QImage m_image;
};

} // namespace

void KitImage::Data::draw(QPainter& painter, const QRectF& rect) const {
    const QImage image = imageForRatio(paintingRatio(painter));
    if (!image.isNull())
        painter.drawImage(rect, image);
}

KitImage KitImage::named(const QString& name) {
    const QSize size = ImageRegistry::shared().size(name);
    // The registry answers an unknown name with an invalid size, which serves as the test for
    // existence.
    if (!size.isValid()) {
        qCWarning(kitImages) << "no image named" << name;
        return {};
    }
    return KitImage(std::make_shared<RegisteredImage>(name, QSizeF(size)));
}

KitImage KitImage::fromImage(const QImage& image, const QString& name) {
    if (image.isNull())
        return {};
    return KitImage(std::make_shared<FixedImage>(image, name));
}

// A file that cannot be read loads as a null QImage and so gives a null KitImage.
KitImage KitImage::fromFile(const QString& path) {
    return fromImage(QImage(path), QFileInfo(path).fileName());
}

QString KitImage::name() const {
    return m_data ? m_data->name : QString();
}

QSizeF KitImage::size() const {
    return m_data ? m_data->size : QSizeF(0, 0);
}

QImage KitImage::imageForRatio(qreal devicePixelRatio) const {
    return m_data ? m_data->imageForRatio(devicePixelRatio) : QImage();
}

void KitImage::drawInRect(QPainter& painter, const QRectF& rect, qreal alpha) const {
    // A rectangle or alpha that is not a number draws nothing, as an alpha of 0 would.
    const bool finite = std::isfinite(alpha) && std::isfinite(rect.x()) && std::isfinite(rect.y()) &&
                        std::isfinite(rect.width()) && std::isfinite(rect.height());
    if (!m_data || !finite || rect.isEmpty() || alpha <= 0)
        return;
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Multiplied with the painter's own opacity, so a painter at 0.5 and an alpha of 0.5 paint at
    // 0.25. An alpha above 1 counts as 1.
    painter.setOpacity(painter.opacity() * std::min(alpha, 1.0));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    m_data->draw(painter, rect);
    painter.restore();
}

// A null image has size 0 by 0, which drawInRect rejects as empty.
void KitImage::drawAtPoint(QPainter& painter, const QPointF& point, qreal alpha) const {
    drawInRect(painter, QRectF(point, size()), alpha);
}

void KitImage::drawScaled(QPainter& painter, const QRectF& rect, qreal scale) const {
    if (scale <= 0)
        return;
    // The rectangle is scaled about its centre: 20 by 10 at 0.5 becomes 10 by 5, inset by 5 and
    // 2.5. A scale that is not a number passes the test above but is stopped by drawInRect.
    const QSizeF size = rect.size() * scale;
    drawInRect(painter, QRectF(rect.center() - QPointF(size.width(), size.height()) / 2, size));
}

// Registered images are equal by name. Others are equal only when they share the same data, so
// loading one file twice gives two unequal images.
bool KitImage::operator==(const KitImage& other) const {
    if (m_data == other.m_data)
        return true;
    return m_data && other.m_data && dynamic_cast<const RegisteredImage*>(m_data.get()) &&
           dynamic_cast<const RegisteredImage*>(other.m_data.get()) && m_data->name == other.m_data->name;
}

qreal paintingRatio(const QPainter& painter) {
    const QPaintDevice* device = painter.device();
    return device ? device->devicePixelRatioF() : 1.0;
}
