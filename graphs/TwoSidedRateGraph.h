#pragma once

#include "graphs/HistoryGraph.h"

#include <array>

class GraphLegendRow;

// Two rates about a centre line: one series grows upwards in the top half, the other downwards in the
// bottom half, each scaled to its own peak over the shown points. Value slot 0 is drawn blue and slot 1
// red; the graph classes choose which slot lies on top, the texts and the short rate format. The live graph
// always names both peaks in a strip under it; the history modes label the axis with them.
class TwoSidedRateGraph : public HistoryGraph {
    Q_OBJECT

public:
    // What a graph class says of its two slots.
    struct Sides {
        // The slot drawn in the top half; the other hangs down from the middle.
        int topSlot;
        // By slot: the live peak legends and the hover panel's rows.
        std::array<const char*, 2> legendLabels;
        std::array<const char*, 2> toolTipLabels;
        bool translatedLegends;
        // The graph-wide peak follows the larger of the two peaks upwards.
        bool raisesPeak;
    };

    TwoSidedRateGraph(int sampleValueCount, Sides sides, QWidget* parent);

    void configure() override;
    // The live graph always shows its peaks.
    bool legend() const override { return true; }
    void setStorageMode(qint64 mode) override;

    int topSlot() const { return m_sides.topSlot; }
    int bottomSlot() const { return 1 - m_sides.topSlot; }
    // The live peak legends: 0 the left one (the top series' peak), 1 the right one; null before the first
    // live mode.
    GraphLegendRow* legendRow(int side) const { return m_legendRows[size_t(side)]; }
    // The hover panel's row of a slot; null before the first hover.
    GraphLegendRow* toolTipRow(int slot) const { return m_toolTipRows[size_t(slot)]; }

protected:
    // The short text of a rate in bytes per second, for the legends and the axis.
    virtual QString legendText(double bytesPerSecond) const = 0;

    bool calculatePeak() override;
    void loadLegends() override;
    void dragLegends(QPainter& painter) override;
    void loadToolTip() override;
    void updateToolTip(int point) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeLegendRows();

    Sides m_sides;
    std::array<GraphLegendRow*, 2> m_legendRows{};
    std::array<GraphLegendRow*, 2> m_toolTipRows{};
};
