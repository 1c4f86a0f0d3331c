#pragma once

#include "graphs/HistoryGraphModel.h"

#include <QImage>
#include <QPainterPath>
#include <QSize>

#include <utility>
#include <vector>

// Paints the series of a history graph into an image of the drawing size. When an image exists, a few new
// points shift it left and only a strip at the newest end is painted again. The picture lies in a wider
// buffer and shifts by moving its origin; its pixels are copied back to the buffer's start only when it
// reaches the end.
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
    // A copy of the picture, transparent where no series is drawn; valid while hasImage().
    QImage image() const;

    // Paints the model's points; `newPoints` says how far the old image moves.
    void render(const HistoryGraphModel& model, qint64 newPoints);

    // Shows the image stretched to the plot (a rectangle of the painter's coordinates), within the clip.
    void paint(QPainter& painter, const QRect& plot, const QRect& clip) const;

    // What the renderings since the last call changed in the image, in drawing pixels: nothing; the old
    // picture moved left by `shift` and the rightmost `strip` drawn again; or everything.
    struct Change {
        bool everything = false;
        int shift = 0;
        int strip = 0;
        bool isEmpty() const { return !everything && strip == 0; }
    };
    Change takeChange() { return std::exchange(m_change, {}); }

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
    QRect pictureRect() const { return {QPoint(m_origin, 0), m_drawingSize}; }
    void paintSeries(QPainter& painter, const HistoryGraphModel& model, const GraphSeries& series,
                     int lastPoint);

    QSize m_drawingSize{600, 300};
    QImage m_buffer;
    // Where the picture starts in the buffer.
    int m_origin = 0;
    bool m_hasImage = false;
    Change m_change;
};
