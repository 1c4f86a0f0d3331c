#pragma once

#include "graphs/HistoryGraph.h"

class GraphLegendRow;
class NSLabel;

// The 1-, 5- and 15-minute load averages: the 1-minute average filled in every storage mode, the other two
// as lines over it in the live and one-hour modes only. The scale is the highest average of the shown
// points rounded up to a whole number, which the live legend names.
class LoadAverageGraph : public HistoryGraph {
    Q_OBJECT

public:
    explicit LoadAverageGraph(QWidget* parent = nullptr);

    void configure() override;
    // The live graph always names its peak.
    bool legend() const override { return true; }

    // The live legend under the graph; null before the first live mode.
    NSLabel* legendField() const { return m_legendField; }
    // The rows of the hover panel; null before the first hover.
    GraphLegendRow* toolTipRow(int row) const { return m_toolTipRows[size_t(row)]; }

protected:
    bool calculatePeak() override;
    void loadLegends() override;
    void dragLegends(QPainter& painter) override;
    void loadToolTip() override;
    void updateToolTip(int point) override;

private:
    NSLabel* m_legendField = nullptr;
    std::array<GraphLegendRow*, 3> m_toolTipRows{};
};
