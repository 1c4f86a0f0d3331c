#include "graphs/HistoryGraphRenderer.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The height of a point in its series' rectangle; a point that is not empty stands at least 2 high.
float pointHeight(const HistoryGraphModel& model, int point, int index, const QRectF& rect) {
    const float y = float(model.normalized(point)[size_t(index)] * rect.height());
    if (!std::isfinite(y) || model.point(point).empty)
        return y;
    return std::max(y, 2.0f);
}

} // namespace

HistoryGraphRenderer::Strip HistoryGraphRenderer::stripFor(int drawingWidth, int group, qint64 newPoints) {
    const float sampleWidth = float(drawingWidth) / float(HistoryGraphModel::kDrawnSamples);
    Strip strip;
    strip.pointWidth = int(sampleWidth * float(group));
    const qint64 points = std::clamp<qint64>(newPoints, 0, HistoryGraphModel::kDrawnSamples);
    strip.strip = int(points > 0 ? points + 4 : 3) * strip.pointWidth;
    strip.shift = int(points) * strip.pointWidth;
    return strip;
}

void HistoryGraphRenderer::setDrawingSize(QSize size) {
    if (size == m_drawingSize)
        return;
    m_drawingSize = size;
    m_hasImage = false;
}

std::vector<QPainterPath> HistoryGraphRenderer::strokePaths(const HistoryGraphModel& model, int index,
                                                            const QRectF& rect, float pointWidth,
                                                            int lastPoint) {
    std::vector<QPainterPath> paths;
    bool inRun = false;
    for (int i = 0; i <= lastPoint; ++i) {
        const float y = pointHeight(model, i, index, rect);
        if (model.point(i).empty || !std::isfinite(y)) {
            inRun = false;
            continue;
        }
        const double left = rect.x() + double(float(i) * pointWidth);
        if (!inRun) {
            paths.emplace_back(QPointF(left, rect.y() + y));
            inRun = true;
        }
        paths.back().lineTo(left + pointWidth, rect.y() + y);
    }
    return paths;
}

QPainterPath HistoryGraphRenderer::fillPath(const HistoryGraphModel& model, int index, const QRectF& rect,
                                            float pointWidth, int lastPoint) {
    QPainterPath path(rect.topLeft());
    bool atBaseline = true;
    for (int i = 0; i <= lastPoint; ++i) {
        const double left = rect.x() + double(float(i) * pointWidth);
        if (model.point(i).empty) {
            if (!atBaseline)
                path.lineTo(left, rect.y());
            atBaseline = true;
            continue;
        }
        float y = pointHeight(model, i, index, rect);
        if (!std::isfinite(y))
            y = 0;
        if (atBaseline) {
            path.lineTo(left - 1, rect.y());
            path.lineTo(left - 1, rect.y() + y);
        }
        path.lineTo(left + pointWidth, rect.y() + y);
        atBaseline = false;
    }
    // Down to the baseline after the last point visited: the right edge of the graph when every point is, and
    // outside the strip being drawn when only the newest are.
    path.lineTo(rect.x() + double(float(lastPoint + 1) * pointWidth), rect.y());
    path.lineTo(rect.topLeft());
    path.closeSubpath();
    return path;
}

void HistoryGraphRenderer::paintSeries(QPainter& painter, const HistoryGraphModel& model,
                                       const GraphSeries& series, int lastPoint) {
    const int width = m_drawingSize.width();
    const int height = m_drawingSize.height();
    painter.save();
    // Point 0, the newest, at the right edge; values grow upwards, or down from the top edge without flip.
    if (series.flip) {
        painter.translate(width, 0);
        painter.scale(-1, 1);
    } else {
        painter.translate(width, height);
        painter.scale(-1, -1);
    }
    painter.setClipRect(QRect(0, 0, width, height), Qt::IntersectClip);

    QRectF rect(0, 0, width, height);
    if (series.top || series.bottom) {
        const double half = std::floor(height * 0.5) - 2;
        rect = QRectF(0, half + 5, width, half);
    }
    const float pointWidth = float(width) / float(HistoryGraphModel::kDrawnSamples) * float(model.group());
    if (series.fillColor)
        painter.fillPath(fillPath(model, series.index, rect, pointWidth, lastPoint), *series.fillColor);
    if (series.strokeColor) {
        painter.setPen(QPen(*series.strokeColor, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        for (const QPainterPath& path : strokePaths(model, series.index, rect, pointWidth, lastPoint))
            painter.drawPath(path);
    }
    painter.restore();
}

QImage HistoryGraphRenderer::image() const {
    return m_buffer.copy(pictureRect());
}

void HistoryGraphRenderer::shiftLeft(const Strip& strip) {
    const int width = m_drawingSize.width();
    const int origin = m_origin + strip.shift;
    const bool wrap = origin + width > m_buffer.width();
    const size_t pixel = sizeof(QRgb);
    for (int y = 0; y < m_buffer.height(); ++y) {
        uchar* line = m_buffer.scanLine(y);
        if (wrap)
            std::memmove(line, line + size_t(origin) * pixel, size_t(width - strip.strip) * pixel);
        std::memset(line + size_t((wrap ? 0 : origin) + width - strip.strip) * pixel, 0,
                    size_t(strip.strip) * pixel);
    }
    m_origin = wrap ? 0 : origin;
}

void HistoryGraphRenderer::render(const HistoryGraphModel& model, qint64 newPoints) {
    const int width = m_drawingSize.width();
    const int height = m_drawingSize.height();
    // A quarter more: the picture is copied back about every hundred and fifty new points.
    const QSize bufferSize(width + width / 4, height);
    if (m_buffer.size() != bufferSize) {
        m_buffer = QImage(bufferSize, QImage::Format_ARGB32_Premultiplied);
        m_hasImage = false;
    }
    const Strip strip = stripFor(width, model.group(), newPoints);
    // A strip as wide as the image leaves nothing worth shifting.
    const bool shifting = m_hasImage && strip.strip < width;
    int lastPoint = model.visibleSamples() - 1;
    if (shifting) {
        shiftLeft(strip);
        lastPoint = std::min<int>(lastPoint, int(std::max<qint64>(newPoints, 0)) + 4);
        // A strip drawn before moves left with the picture.
        m_change.strip = std::max(strip.strip, m_change.strip + strip.shift);
        m_change.shift += strip.shift;
        m_change.everything |= m_change.strip >= width;
    } else {
        m_buffer.fill(Qt::transparent);
        m_origin = 0;
        m_change.everything = true;
    }
    QPainter painter(&m_buffer);
    painter.translate(m_origin, 0);
    if (shifting)
        painter.setClipRect(width - strip.strip, 0, strip.strip, height);
    painter.setRenderHint(QPainter::Antialiasing);
    // The series are laid out with y growing upwards from the bottom edge.
    painter.translate(0, height);
    painter.scale(1, -1);
    for (const GraphSeries& series : model.config().graphs) {
        if (series.storageModeLimit && model.storageMode() > *series.storageModeLimit)
            continue;
        paintSeries(painter, model, series, lastPoint);
    }
    m_hasImage = true;
}

void HistoryGraphRenderer::paint(QPainter& painter, const QRect& plot, const QRect& clip) const {
    if (clip.isEmpty())
        return;
    const qreal ratio = painter.device()->devicePixelRatioF();
    // Pixel for pixel on the device, a plain copy is the same picture as a smoothed one, and much cheaper.
    if (QSizeF(plot.size()) * ratio == QSizeF(m_drawingSize)) {
        painter.drawImage(QRectF(plot), m_buffer, pictureRect());
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Qt's raster engine hands smoothed fills of 96 device lines or more to its thread pool, whose wake-ups
    // cost far more than the pixels of a narrow strip: the clip is painted in bands below that.
    const int band = std::max(1, int(64 / ratio));
    for (int top = clip.top(); top <= clip.bottom(); top += band) {
        painter.setClipRect(QRect(clip.left(), top, clip.width(), std::min(band, clip.bottom() + 1 - top)));
        painter.drawImage(QRectF(plot), m_buffer, pictureRect());
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
}
