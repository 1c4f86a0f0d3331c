#pragma once

#include "graphs/HistoryGraph.h"

class GraphLegendRow;

// Processor use in percent: user, system and, where the server reports it, nice time, drawn as stacked
// areas (blue user at the bottom, red system over it, purple nice on top). The hover dot follows the total.
class CPUGraph : public HistoryGraph {
    Q_OBJECT

public:
    explicit CPUGraph(QWidget* parent = nullptr);

    // Three series with nice, two without.
    void configureWithNice(bool nice);
    bool nice() const { return m_nice; }
    qint64 trackingIndex() const override;

    // The rows of the hover panel; null before the first hover (nice: also without nice).
    GraphLegendRow* toolTipUser() const { return m_user; }
    GraphLegendRow* toolTipSystem() const { return m_system; }
    GraphLegendRow* toolTipNice() const { return m_niceRow; }

protected:
    void loadToolTip() override;
    void updateToolTip(int point) override;

private:
    bool m_nice = false;
    GraphLegendRow* m_user = nullptr;
    GraphLegendRow* m_system = nullptr;
    GraphLegendRow* m_niceRow = nullptr;
};
