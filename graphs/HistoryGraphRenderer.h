#pragma once

#include "graphs/HistoryGraphModel.h"

#include <QImage>
#include <QPainterPath>
#include <QSize>

#include <vector>

// Paints the series of a history graph into an image of the drawing size. When an image exists, a few new
// points shift it left and only a strip at the newest end is painted again.
class HistoryGraphRenderer {
public:
    // Where a shifted image keeps its old pixels and what is painted again.
    struct Strip {
        int pointWidth = 0;
        int strip = 0;
        int shift = 0;
    };
    static Strip stripFor(int drawingWidth, int group, qint64 newPoints);

    QSize drawingSize() const { return m_drawingSize; }
    // A new size drops the image.
    void setDrawingSize(QSize size);
    bool hasImage() const { return m_hasImage; }
    // The next rendering paints every point.
    void dropImage() { m_hasImage = false; }
    // Transparent where no series is drawn; valid while hasImage().
    const QImage& image() const { return m_image; }

    // Paints the model's points; `newPoints` says how far the old image moves.
    void render(const HistoryGraphModel& model, qint64 newPoints);

    // The paths of one series in the series' own coordinates (x grows from the newest point, y up), for
    // points 0 to `lastPoint`. One stroke path per run of non-empty points; one fill path down to the
    // baseline.
    static std::vector<QPainterPath> strokePaths(const HistoryGraphModel& model, int index,
                                                 const QRectF& rect, float pointWidth, int lastPoint);
    static QPainterPath fillPath(const HistoryGraphModel& model, int index, const QRectF& rect,
                                 float pointWidth, int lastPoint);

private:
    // Moves the picture left by the strip's shift and clears the strip.
    void shiftLeft(const Strip& strip);
    void paintSeries(QPainter& painter, const HistoryGraphModel& model, const GraphSeries& series,
                     int lastPoint);

    QSize m_drawingSize{600, 300};
    QImage m_image;
    bool m_hasImage = false;
};
