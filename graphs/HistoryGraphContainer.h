#pragma once

#include "graphs/GraphSampleSource.h"
#include "graphs/StatInterfaceGraphItem.h"
#include "kit/NSViewColored.h"

#include <QPointer>

#include <array>
#include <memory>
#include <vector>

class VNKButton;

// The dark box of a details page: one history graph under seven tabs, one per history storage mode from
// "1 Hour" to "12 Months". Choosing a tab switches the graph to that mode and makes it read it afresh.
class HistoryGraphContainer : public NSViewColored {
    Q_OBJECT

public:
    static constexpr int kTabs = 7;

    explicit HistoryGraphContainer(QWidget* parent = nullptr);
    ~HistoryGraphContainer() override;

    // A container holding a new graph of the named class (none for an unknown name) in storage mode 1 with
    // these collectors, its tabs made and the first one chosen.
    static HistoryGraphContainer* make(const QString& graphClass, int totalGraphs,
                                       std::vector<std::shared_ptr<GraphSampleSource>> collectors,
                                       QWidget* parent = nullptr);

    // The area that holds the graph item (the name is the design's).
    QWidget* graphConstainer() const { return m_graphConstainer; }
    StatInterfaceGraphItem* graph() const { return m_graph; }
    // Places the item in the graph area.
    void setGraph(StatInterfaceGraphItem* item);
    const std::vector<VNKButton*>& buttons() const { return m_buttons; }

    // Makes the tab row; once, after the graph is set.
    void loadButtons();
    // The tabs' action: tab i shows storage mode i + 1.
    void selectGraph(int index);

    // The tabs share the row's width with 5-point gaps and no outer margins.
    static std::array<QRect, kTabs> tabFrames(int rowWidth);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutViews();

    QWidget* m_graphConstainer;
    QWidget* m_tabRow = nullptr;
    QPointer<StatInterfaceGraphItem> m_graph;
    std::vector<VNKButton*> m_buttons;
};
