#pragma once

#include "graphs/HistoryGraph.h"

#include <QString>

class GraphLegendRow;

// Memory use as a share of total memory, in one of four configurations by the kind of server: the memory
// pressure (the default), the used memory of Windows or Unix-family agents, or the stacked wired, active
// and compressed memory of the traditional model. The hover panel shows the one value, or the three
// amounts.
class MemoryGraph : public HistoryGraph {
    Q_OBJECT

public:
    explicit MemoryGraph(QWidget* parent = nullptr);

    // The pressure series.
    void configure() override;
    void configureWindows();
    void configureLinux();
    void configureTraditionalWithCompressed();
    void configureTraditional();
    qint64 trackingIndex() const override { return 0; }

    // "Pressure" or "Used": the label of the one-value hover panel.
    const QString& toolTipLabel() const { return m_toolTipLabel; }
    // The rows of the hover panel; null before the first hover, and those of the other kind of panel.
    GraphLegendRow* toolTipValue() const { return m_toolTipValue; }
    GraphLegendRow* toolTipWired() const { return m_toolTipWired; }
    GraphLegendRow* toolTipActive() const { return m_toolTipActive; }
    GraphLegendRow* toolTipCompressed() const { return m_toolTipCompressed; }

protected:
    void loadToolTip() override;
    void updateToolTip(int point) override;

private:
    void configureUsed();
    bool stacked() const { return config().graphs.size() == 3; }

    QString m_toolTipLabel;
    GraphLegendRow* m_toolTipValue = nullptr;
    GraphLegendRow* m_toolTipWired = nullptr;
    GraphLegendRow* m_toolTipActive = nullptr;
    GraphLegendRow* m_toolTipCompressed = nullptr;
};
