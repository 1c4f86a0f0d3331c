/*
 * Registers the five image families and supplies the colours and two shape helpers that drawings
 * share. Colour parts are fractions from 0 to 1. Both helpers save and restore the painter, so the
 * caller's pen, brush and clip survive a call.
 */
#include "kit/Artwork.h"

#include <QLinearGradient>
#include <QPainter>

#include <cstring>

namespace Artwork {

void addAll(ImageRegistry& images) {
    addGraphImages(images);
    addControlImages(images);
    addWindowImages(images);
    addSidebarImages(images);
    addComputerImages(images);
}

namespace Palette {

QColor page() {
    return QColor::fromRgbF(0.121f, 0.121f, 0.121f);
}

QColor tile() {
    return QColor::fromRgbF(0.16f, 0.16f, 0.16f);
}

QColor accent() {
    return QColor::fromRgbF(0.168f, 0.729f, 0.988f);
}

// Alpha must lie between 0 and 1; outside that Qt returns an invalid colour.
QColor white(qreal alpha) {
    return QColor::fromRgbF(1, 1, 1, float(alpha));
}

QColor black(qreal alpha) {
    return QColor::fromRgbF(0, 0, 0, float(alpha));
}

QColor grey(qreal level, qreal alpha) {
    return QColor::fromRgbF(float(level), float(level), float(level), float(alpha));
}

QColor series(const char* name) {
    struct Named {
        const char* name;
        float red, green, blue;
    };
    // Blue, red and purple are the graphs' stroke colours; the others are tuned to sit beside them.
    static constexpr Named colours[] = {
        {"blue", 0.168f, 0.729f, 0.988f},     {"red", 1.0f, 0.164f, 0.164f},
        {"purple", 0.545f, 0.329f, 0.819f},   {"orange", 1.0f, 0.584f, 0.161f},
        {"yellow", 0.973f, 0.804f, 0.188f},   {"green", 0.298f, 0.816f, 0.384f},
        {"darkgrey", 0.333f, 0.333f, 0.333f}, {"lightgrey", 0.62f, 0.62f, 0.62f},
    };
    // Names must match exactly, including case, and must not be null. An unknown one falls through
    // to magenta, which is not in the table.
    for (const Named& colour : colours) {
        if (std::strcmp(colour.name, name) == 0)
            return QColor::fromRgbF(colour.red, colour.green, colour.blue);
    }
    return Qt::magenta;
}

} // namespace Palette

void fillRounded(QPainter& painter, const QRectF& rect, qreal radius, const QColor& top, const QColor& bottom,
                 const QColor& edge) {
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(rect, radius, radius);
    // The default edge is an invalid colour, which means no outline.
    if (edge.isValid()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(edge, 1));
        // A 1-point pen straddles its path, so moving the path in by 0.5 keeps the whole line
        // inside the rectangle. The radius shrinks by the same 0.5 to follow the fill's corners,
        // but not below 0.
        painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), std::max<qreal>(0, radius - 0.5),
                                std::max<qreal>(0, radius - 0.5));
    }
    painter.restore();
}

void topHighlight(QPainter& painter, const QRectF& rect, qreal radius, const QColor& light) {
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(rect, radius, radius);
    // This replaces the caller's clip until the restore. It trims the line where it runs into the
    // corners, since it starts only half a radius in: 2 points for a radius of 4.
    painter.setClipPath(clip);
    painter.setPen(QPen(light, 1));
    painter.drawLine(QPointF(rect.left() + radius * 0.5, rect.top() + 0.5),
                     QPointF(rect.right() - radius * 0.5, rect.top() + 0.5));
    painter.restore();
}

} // namespace Artwork
