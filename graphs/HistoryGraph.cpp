/*
 * Draws a history graph as a widget and keeps its picture, labels and hover panel in step with the
 * model. A new sample identifier goes to the model; drawGraph() then prepares points and has the
 * renderer draw them, either at once while the graph is visible or inside the next paint event.
 * The renderer collects what changed until takeChange() fetches it, which decides between moving
 * the pixels on screen and repainting. Hovering works from the same model points, and one fade
 * animation drives both the dot and the panel.
 */
#include "graphs/HistoryGraph.h"

#include "collectors/StorageModes.h"
#include "graphs/GraphDateFormatter.h"
#include "graphs/GraphLabels.h"
#include "graphs/HistoryGraphHover.h"
#include "graphs/HistoryGraphLayout.h"
#include "graphs/HistoryGraphToolTip.h"
#include "kit/NSLabel.h"

#include <QDateTime>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace {

const QColor kBackgroundColor = QColor::fromRgbF(0.078f, 0.078f, 0.078f);
const QColor kDotColor = QColor::fromRgbF(0.96f, 0.96f, 0.96f);
// The x is relative to the right edge of the graph, hence negative; paintEvent() adds the current
// width before drawing.
const QRectF kNowIconFrame(-HistoryGraphLayout::kRightPadding - 9, 13, 18, 18);

} // namespace

HistoryGraph::HistoryGraph(int sampleValueCount, int visibleSamples, QWidget* parent)
    : NSViewColored(parent)
    , m_model(sampleValueCount, visibleSamples) {
    // Qt does not clear the widget before a paint with this attribute, so paintBackground() has to
    // fill every rectangle of the paint region itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    resize(600, 300);
}

HistoryGraph::~HistoryGraph() = default;

void HistoryGraph::setCollectors(std::vector<std::shared_ptr<GraphSampleSource>> collectors) {
    m_model.setSources(std::move(collectors));
}

void HistoryGraph::setLatestSampleID(double identifier) {
    if (identifier == m_model.latestSampleID())
        return;
    m_model.setLatestSampleID(identifier);
    // While hidden, nothing is rendered here: paintEvent() calls drawGraph() itself and catches up
    // with the latest identifier.
    if (!isVisible()) {
        draw();
        return;
    }
    // Drawn now rather than in the paint event, so that the plot shown can move with the picture and only
    // the new strip is painted.
    drawGraph();
    showRenderedChange();
}

QRect HistoryGraph::plotRect() const {
    return toQt(HistoryGraphLayout::plotArea(size(), storageMode(), shouldShowLegend())).toRect();
}

bool HistoryGraph::canMovePlot(const QRect& plot) const {
    // In the live mode nothing but the series and the level centre line lies in the plot; the grid lines
    // of the history modes, the hover dot and views over the plot must stay where they are.
    if (storageMode() != 0 || m_dotVisible)
        return false;
    // Scrolling copies pixels already on screen, so a visible child that merely touches the plot
    // forbids the move. Hidden children do not matter.
    return std::none_of(children().begin(), children().end(), [&](const QObject* child) {
        const auto* view = qobject_cast<const QWidget*>(child);
        return view && view->isVisible() && view->geometry().intersects(plot);
    });
}

void HistoryGraph::showRenderedChange() {
    // Taking the change also resets it, so it has to be used up here: each path below either moves
    // the plot and repaints the strip or asks for a full repaint.
    const HistoryGraphRenderer::Change change = m_renderer.takeChange();
    const QRect plot = plotRect();
    std::optional<HistoryGraphLayout::PlotScroll> move;
    if (!change.isEmpty() && !change.everything && canMovePlot(plot))
        move = HistoryGraphLayout::plotScroll(plot, m_renderer.drawingSize().width(), change.shift,
                                              change.strip, devicePixelRatioF());
    if (!move) {
        draw();
        return;
    }
    // Scrolling within a rectangle moves only the pixels inside it, here to the left for a
    // positive dx. The area uncovered by the move still needs the repaint that follows.
    if (move->dx != 0)
        scroll(-move->dx, 0, plot);
    update(move->repaint);
}

void HistoryGraph::setLegend(bool legend) {
    m_legend = legend;
    loadLegendsOnce();
    update();
}

void HistoryGraph::loadLegendsOnce() {
    // Legend views made at every mode change would pile up over the graph.
    if (!shouldShowLegend() || m_legendsLoaded)
        return;
    m_legendsLoaded = true;
    loadLegends();
}

// The model gets the mode first because everything after it reads storageMode(): whether the
// legend shows, and which time labels have a frame. Decorations must exist before updateLegends(),
// which otherwise returns without placing anything. The live mode 0 creates none, but those made
// earlier by a history mode are kept.
void HistoryGraph::setStorageMode(qint64 mode) {
    m_model.setStorageMode(mode);
    if (mode > 0 && mode < StorageModes::kCount)
        createHistoryDecorations();
    loadLegendsOnce();
    updateLegends();
    update();
}

// The picture goes in both cases, since it was drawn from the cached points. Only a full clear
// also stops paintEvent() from showing the picture, until prepareToDraw() has rendered again.
void HistoryGraph::clearCache(bool all) {
    m_model.clear(all);
    m_renderer.dropImage();
    if (all)
        m_showsImage = false;
}

// The base has a fixed range of 0 to 1 and reports no change, so prepareToDraw() keeps the
// existing picture. An override that answers true forces every visible point to be drawn again.
bool HistoryGraph::calculatePeak() {
    m_model.peak = 1;
    m_model.low = 0;
    return false;
}

void HistoryGraph::drawGraph() {
    const QSize size = HistoryGraphLayout::drawingSize(this->size());
    // A picture made for another drawing size cannot be extended, so it is dropped together with
    // the cached points before the new size is set.
    if (size != m_renderer.drawingSize()) {
        clearCache(false);
        m_renderer.setDrawingSize(size);
    }
    prepareToDraw();
}

void HistoryGraph::prepareToDraw() {
    // This has to come before preparePoints(), so that points cached before the sources filled in
    // are prepared again rather than reused.
    if (m_model.sourcesFilledIn())
        clearCache(false);
    const std::optional<qint64> added = m_model.preparePoints();
    // Without a count there is nothing to render, and the picture and m_showsImage stay as they
    // are.
    if (!added)
        return;
    qint64 newPoints = *added;
    if (m_model.config().dynamicPeak) {
        // The peak comes first because the normalisation uses it.
        const bool changed = calculatePeak();
        m_model.normalizeDynamically();
        if (changed) {
            m_renderer.dropImage();
            // What was already drawn used the old scale. With the picture dropped, all visible
            // points have to be rendered, not just those added: for 2 new points in a graph of
            // 300, the count passed on becomes 300.
            newPoints = m_model.visibleSamples();
        }
    }
    m_renderer.render(m_model, newPoints);
    m_showsImage = true;
}

void HistoryGraph::createHistoryDecorations() {
    if (m_hasHistoryDecorations)
        return;
    m_hasHistoryDecorations = true;
    // Without tracking, Qt sends move events only while a button is held, and the hover panel
    // would not follow the pointer.
    setMouseTracking(true);
    const char* const values[] = {"0%", "25%", "50%", "75%", "100%"};
    for (size_t i = 0; i < m_valueLabels.size(); ++i) {
        m_valueLabels[i] =
            GraphLabels::makeSemiboldLabel(QString::fromLatin1(values[i]), TextAlignment::Right, this);
        m_valueLabels[i]->show();
    }
    for (NSLabel*& label : m_timeLabels) {
        label = GraphLabels::makeSemiboldLabel(QStringLiteral("Today"), TextAlignment::Center, this);
        label->resize(60, 16);
        // Stays hidden until updateLegends() finds a valid frame for it in the current mode.
        label->hide();
    }
}

void HistoryGraph::updateLegends() {
    if (!m_hasHistoryDecorations)
        return;
    const QSizeF view = size();
    for (size_t i = 0; i < m_valueLabels.size(); ++i)
        m_valueLabels[i]->setGeometry(toQt(HistoryGraphLayout::valueLabelFrame(int(i), view)).toRect());
    for (size_t i = 0; i < m_timeLabels.size(); ++i) {
        NSLabel* label = m_timeLabels[i];
        const QRectF frame = HistoryGraphLayout::timeLabelFrame(int(i), view, storageMode(), label->height());
        // The number of time labels in use depends on the mode; those without a valid frame are
        // hidden, not deleted, and come back when a later mode has a place for them.
        label->setVisible(frame.isValid());
        if (frame.isValid())
            label->setGeometry(toQt(frame).toRect());
    }
}

void HistoryGraph::updateTimeLabelTexts() {
    const qint64 mode = storageMode();
    const int ticks = HistoryGraphLayout::ticks(mode);
    if (!m_hasHistoryDecorations || ticks == 0)
        return;
    const QString pattern = HistoryGraphLayout::timeLabelPattern(mode, GraphDateFormatter::uses12HourClock(),
                                                                 m_timeLabels[0]->width());
    const GraphDateFormatter formatter = GraphDateFormatter::withPattern(pattern);
    const double newest = m_model.point(0).time;
    // The axis ends at the time of the newest point. If that point has no time yet, the current
    // time stands in, so the labels do not count back from 0.
    const double end = newest > 0 ? newest : double(QDateTime::currentSecsSinceEpoch());
    for (int i = 0; i < int(m_timeLabels.size()); ++i) {
        // The now icon stands where the last label would.
        const QString text =
            i < ticks ? formatter.format(HistoryGraphLayout::timeLabelInstant(i, mode, end)) : QString();
        // This runs inside paintEvent(), so labels whose text is already right are left untouched.
        if (m_timeLabels[size_t(i)]->text() != text)
            m_timeLabels[size_t(i)]->setText(text);
    }
}

void HistoryGraph::paintBackground(QPainter& painter, const QRect& clip) {
    painter.fillRect(clip, kBackgroundColor);
    for (const HistoryGraphLayout::Fill& fill :
         HistoryGraphLayout::gridFills(size(), storageMode(), shouldShowLegend(), config().drawCenterLine))
        painter.fillRect(toQt(fill.rect), fill.color);
}

void HistoryGraph::paintHoverDot(QPainter& painter) {
    if (!m_dotVisible)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_dotOpacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kDotColor);
    painter.drawRoundedRect(m_dot, 4, 4);
    painter.restore();
}

void HistoryGraph::paintEvent(QPaintEvent* event) {
    // Brings the picture up to date for changes that only asked for a repaint, such as a new size,
    // a new mode or an identifier set while hidden. It must precede takeChange(), which would
    // otherwise miss what this paint renders.
    drawGraph();
    const QRect plot = plotRect();
    // What this paint cannot show of a rendering made in it is painted next.
    if (!m_renderer.takeChange().isEmpty() && !event->region().contains(plot))
        update();
    QPainter painter(this);
    // Rectangle by rectangle: Qt's raster engine clips to a single one far faster than to a region.
    for (const QRect& rect : event->region()) {
        painter.setClipRect(rect);
        paintBackground(painter, rect);
        if (m_showsImage)
            m_renderer.paint(painter, plot, rect & plot);
    }
    painter.setClipping(false);
    if (m_hasHistoryDecorations) {
        updateTimeLabelTexts();
        KitImage::named(QStringLiteral("stats-icon-now"))
            .drawInRect(painter, toQt(kNowIconFrame.translated(width(), 0)));
    }
    // Graph classes may change the painter's state in dragLegends(); restoring it keeps those
    // changes away from the hover dot.
    painter.save();
    dragLegends(painter);
    painter.restore();
    paintHoverDot(painter);
}

void HistoryGraph::resizeEvent(QResizeEvent* event) {
    NSViewColored::resizeEvent(event);
    updateLegends();
}

void HistoryGraph::loadToolTip() {
    m_toolTip = new HistoryGraphToolTip(this);
    auto* fading = new QGraphicsOpacityEffect(m_toolTip);
    fading->setOpacity(1);
    // The widget takes ownership of the effect. The fade code casts graphicsEffect() back to this
    // type, so the panel must keep an opacity effect as long as it exists.
    m_toolTip->setGraphicsEffect(fading);
    m_toolTip->hide();
}

void HistoryGraph::mouseMoveEvent(QMouseEvent* event) {
    // Moves with a button held come without tracking too; a graph that never showed history has no tool-tip.
    if (m_hasHistoryDecorations)
        hover(event->position());
}

void HistoryGraph::leaveEvent(QEvent*) {
    closeToolTip();
}

void HistoryGraph::childEvent(QChildEvent* event) {
    NSViewColored::childEvent(event);
    // The pointer is tracked over the whole graph: moves over a label, a legend or the tool-tip itself
    // would otherwise stop at that child, and the tool-tip would stay where it was.
    if (event->added() && event->child()->isWidgetType())
        static_cast<QWidget*>(event->child())->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void HistoryGraph::hover(QPointF position) {
    if (!m_toolTip)
        loadToolTip();
    const QSizeF view = size();
    // The placement takes y counted upwards from the bottom edge: in a graph 300 high, a pointer
    // at y 40 is passed as 260.
    const QPointF pointer(position.x(), view.height() - position.y());
    const QRectF area = HistoryGraphLayout::plotArea(view, storageMode(), shouldShowLegend());
    const std::optional<HistoryGraphHover::Placement> placement =
        HistoryGraphHover::place(m_model, trackingIndex(), pointer, area, view, m_toolTip->size());
    if (!placement) {
        if (m_dotVisible)
            closeToolTip();
        return;
    }
    using Style = GraphDateFormatter::Style;
    const double time = m_model.point(placement->point).time;
    m_toolTip->dateLabel()->setText(GraphDateFormatter::withStyles(Style::Medium, Style::None).format(time));
    const Style timeStyle = storageMode() == 1 ? Style::Medium : Style::Short;
    m_toolTip->timeLabel()->setText(GraphDateFormatter::withStyles(Style::None, timeStyle).format(time));
    updateToolTip(placement->point);

    // Both the old and the new place of the dot are repainted, or the old dot would remain on
    // screen. The aligned rectangle rounds outwards, so it also covers the partly filled edge
    // pixels.
    update(m_dot.toAlignedRect());
    m_dot = toQt(placement->dot);
    m_dotVisible = true;
    update(m_dot.toAlignedRect());
    m_toolTip->setGeometry(toQt(placement->panel).toRect());
    m_toolTip->show();
    m_toolTip->raise();
}

bool HistoryGraph::isToolTipAnimating() const {
    return m_fade && m_fade->state() == QAbstractAnimation::Running;
}

void HistoryGraph::closeToolTip() {
    if (isToolTipAnimating())
        return;
    // The animation is made once and reused, so its signals are connected only once. The duration
    // is set at each start, so a changed value applies to the next fade.
    if (!m_fade) {
        m_fade = new QVariantAnimation(this);
        m_fade->setStartValue(1.0);
        m_fade->setEndValue(0.0);
        m_fade->setEasingCurve(QEasingCurve::InOutQuad);
        connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_dotOpacity = value.toReal();
            // The panel may not exist yet: the container calls closeToolTip() at every tab change,
            // even before the first hover.
            if (m_toolTip)
                static_cast<QGraphicsOpacityEffect*>(m_toolTip->graphicsEffect())->setOpacity(m_dotOpacity);
            update(m_dot.toAlignedRect());
        });
        connect(m_fade, &QVariantAnimation::finished, this, &HistoryGraph::finishFade);
    }
    m_fade->setDuration(m_fadeMilliseconds);
    m_fade->start();
}

void HistoryGraph::finishFade() {
    m_dotVisible = false;
    // Dot and panel return to full opacity once hidden, so the next hover shows them at full
    // strength without touching the opacity.
    m_dotOpacity = 1;
    if (m_toolTip) {
        m_toolTip->hide();
        static_cast<QGraphicsOpacityEffect*>(m_toolTip->graphicsEffect())->setOpacity(1);
    }
    update(m_dot.toAlignedRect());
}
