#pragma once

#include "graphs/HistoryGraph.h"

class GraphLegendRow;

// A volume's used space as a share of its size, drawn as one blue area from 0 to 100%.
class DiskGraph : public HistoryGraph {
    Q_OBJECT

public:
    explicit DiskGraph(QWidget* parent = nullptr);

    void configure() override;

    // The row of the hover panel; null before the first hover.
    GraphLegendRow* toolTipUsed() const { return m_used; }

protected:
    void loadToolTip() override;
    void updateToolTip(int point) override;

private:
    GraphLegendRow* m_used = nullptr;
};
