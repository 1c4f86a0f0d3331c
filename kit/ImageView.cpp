/*
 * Paints one image centred in the widget and lets mouse events through to what lies beneath.
 */
#include "kit/ImageView.h"

#include <QPainter>

ImageView::ImageView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ImageView::setImage(const KitImage& image) {
    m_image = image;
    update();
}

void ImageView::paintEvent(QPaintEvent*) {
    if (m_image.isNull())
        return;
    QSizeF size = m_image.size();
    // A 40 by 20 image in a 20 by 20 view becomes 20 by 10 and starts at y 5.
    if (size.width() > width() || size.height() > height())
        size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
    QPainter painter(this);
    const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    m_image.drawInRect(painter, target);
}
