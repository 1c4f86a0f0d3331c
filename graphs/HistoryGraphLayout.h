#pragma once

#include <QColor>
#include <QRectF>
#include <QRegion>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

// The layout numbers of a history graph, in the graph's own coordinates: origin at the bottom left, y up.
// `toWidget` turns a rectangle into the widget's y-down coordinates.
namespace HistoryGraphLayout {

inline constexpr int kLeftPadding = 60;
inline constexpr int kRightPadding = 20;
inline constexpr int kTotalPadding = kLeftPadding + kRightPadding;
inline constexpr int kAxisHeight = 45;
inline constexpr int kLegendStripHeight = 20;
inline constexpr int kTimeLabels = 13;
inline constexpr int kValueLabels = 5;

QRectF toWidget(const QRectF& rect, double viewHeight);

// The size of the rendered image: at least 600 by 300, in steps of 600 by 300.
QSize drawingSize(QSizeF view);
// Grid ticks (and time label intervals) of a storage mode; 0 for the live mode.
int ticks(qint64 mode);
// Where the series image is shown.
QRectF plotArea(QSizeF view, qint64 mode, bool showLegend);

// How the shown plot follows a picture that moved left by `shift` drawing pixels and was drawn again over
// its rightmost `strip`: the plot's pixels move left by `dx` and `repaint` is painted again (the strip and
// a pixel more, which the smoothing of the stretched picture reads, and, after a move, the plot's left
// column, whose smoothing read the picture's edge). None when the move is not whole pixels on the screen.
// The plot is in widget coordinates.
struct PlotScroll {
    int dx = 0;
    QRegion repaint;
};
std::optional<PlotScroll> plotScroll(const QRect& plot, int drawingWidth, int shift, int strip,
                                     qreal devicePixelRatio);

struct Fill {
    QRectF rect;
    QColor color;
};
// The live mode's centre line, the history modes' grid lines and ticks; the background not included.
std::vector<Fill> gridFills(QSizeF view, qint64 mode, bool showLegend, bool drawCenterLine);

// The value labels at the left, bottom to top (45 by 16 at x 10).
QRectF valueLabelFrame(int label, QSizeF view);
// A time label's frame under the plot; empty for labels beyond the mode's ticks, which are hidden.
QRectF timeLabelFrame(int label, QSizeF view, qint64 mode, double labelHeight);
// The date pattern of the time labels; the 12-hour "1 Hour" labels keep their day period from 80 points on.
QString timeLabelPattern(qint64 mode, bool twelveHour, double firstLabelWidth);
// The instant label i stands for, counting back one graph width from `end`.
double timeLabelInstant(int label, qint64 mode, double end);

} // namespace HistoryGraphLayout
