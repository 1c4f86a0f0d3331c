#pragma once

#include "graphs/HistoryGraphModel.h"
#include "graphs/HistoryGraphRenderer.h"
#include "graphs/HistoryGraphToolTip.h"
#include "kit/NSViewColored.h"

#include <QPointer>

#include <array>
#include <memory>
#include <vector>

class NSLabel;
class QVariantAnimation;

// The base view of every history graph: one storage mode of one or more collectors, summed, drawn as
// filled and stroked series over a dark grid, with time and value labels in the history modes and a hover
// tool-tip. The owner gives it its collectors, storage mode and configuration; after every reply that
// updated that mode it sets the newest sample identifier, and the graph reads the rest itself when it draws.
// Made by class name through HistoryGraphRegistry, which runs configure() once the object stands.
class HistoryGraph : public NSViewColored {
    Q_OBJECT

public:
    // The point counts of the design: 600 drawn samples, of which a graph shows `visibleSamples` points.
    static constexpr int kSampleCount = HistoryGraphModel::kDrawnSamples;

    // `sampleValueCount` is the values per sample of the collector class drawn; `visibleSamples` divides 600.
    HistoryGraph(int sampleValueCount, int visibleSamples, QWidget* parent = nullptr);
    ~HistoryGraph() override;

    // The graph class's series and switches; the base sets none.
    virtual void configure() {}

    const std::vector<std::shared_ptr<GraphSampleSource>>& collectors() const { return m_model.sources(); }
    void setCollectors(std::vector<std::shared_ptr<GraphSampleSource>> collectors);
    const HistoryGraphConfig& config() const { return m_model.config(); }
    void setConfig(HistoryGraphConfig config) { m_model.setConfig(std::move(config)); }

    qint64 storageMode() const { return m_model.storageMode(); }
    // Also places the labels, and makes the history decorations on the first history mode.
    virtual void setStorageMode(qint64 mode);
    double latestSampleID() const { return m_model.latestSampleID(); }
    // The collector's newest identifier of the graph's mode; a new one is drawn at once while the graph is
    // shown and painted at the next display pass, else drawn then.
    void setLatestSampleID(double identifier);

    qint64 serverPlatform() const { return m_serverPlatform; }
    void setServerPlatform(qint64 platform) { m_serverPlatform = platform; }
    // The owner asks for the live legend strip under the graph.
    virtual bool legend() const { return m_legend; }
    void setLegend(bool legend);
    bool shouldShowLegend() const { return legend() && storageMode() == 0; }
    // The series index whose value the hover dot follows.
    virtual qint64 trackingIndex() const { return 0; }
    // Stored for the owners.
    qint64 totalGraphs = 0;
    bool breakStroke = false;

    // Empties the cache and drops the picture; `all` also forgets the latest identifier and the shown image.
    void clearCache(bool all = true);
    // Marks the graph for redisplay.
    void draw() { update(); }
    // Chooses the drawing size for the view and brings the picture up to the latest identifier.
    void drawGraph();
    QSize drawingSize() const { return m_renderer.drawingSize(); }
    const HistoryGraphModel& model() const { return m_model; }

    // Fades the hover dot and panel out; a fade under way is not started again.
    void closeToolTip();
    bool isToolTipAnimating() const;
    // The panel; null before the first hover.
    HistoryGraphToolTip* toolTip() const { return m_toolTip; }
    // The hover dot in the widget's coordinates; empty while hidden.
    QRectF hoverDot() const { return m_dotVisible ? m_dot : QRectF(); }
    // For tests of the fade.
    void setToolTipFadeDuration(int milliseconds) { m_fadeMilliseconds = milliseconds; }

protected:
    HistoryGraphModel& mutableModel() { return m_model; }
    // Builds the hover panel; graph classes run the base first and add their rows.
    virtual void loadToolTip();
    // Fills the graph class's rows for a drawn point.
    virtual void updateToolTip(int point) { (void)point; }
    // The graph class's peak search for "dynamicPeak"; answers whether the peak changed.
    virtual bool calculatePeak();
    // Makes the graph class's live legend views; run once, by the first storage mode that shows the legend.
    virtual void loadLegends() {}
    // Draws the graph class's legends over the background, in widget coordinates.
    virtual void dragLegends(QPainter& painter) { (void)painter; }
    // The value labels at the left, bottom to top ("0%" to "100%"); null before the first history mode.
    NSLabel* valueLabel(int index) const { return m_valueLabels[size_t(index)]; }

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    void prepareToDraw();
    // Where the series picture is shown, in widget coordinates.
    QRect plotRect() const;
    // Whether the shown plot may move with the picture: nothing in it may stay in place.
    bool canMovePlot(const QRect& plot) const;
    // Repaints what the renderings since the last call changed: the strip after moving the plot's pixels
    // with the picture where that can be done exactly, else the whole graph.
    void showRenderedChange();
    void createHistoryDecorations();
    void loadLegendsOnce();
    void updateLegends();
    void updateTimeLabelTexts();
    void paintBackground(QPainter& painter, const QRect& clip);
    void paintHoverDot(QPainter& painter);
    void hover(QPointF position);
    void finishFade();

    HistoryGraphModel m_model;
    HistoryGraphRenderer m_renderer;
    // The rendered picture is shown; a full clear hides it until the next rendering.
    bool m_showsImage = false;
    qint64 m_serverPlatform = 0;
    bool m_legend = false;

    std::array<NSLabel*, 5> m_valueLabels{};
    std::array<NSLabel*, 13> m_timeLabels{};
    bool m_hasHistoryDecorations = false;
    bool m_legendsLoaded = false;

    QPointer<HistoryGraphToolTip> m_toolTip;
    QRectF m_dot;
    bool m_dotVisible = false;
    qreal m_dotOpacity = 1;
    QVariantAnimation* m_fade = nullptr;
    int m_fadeMilliseconds = 250;
};
