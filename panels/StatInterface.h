#pragma once

#include "panels/InterfaceObjects.h"
#include "panels/StatInterfaceHeaderView.h"
#include "panels/StatsSectionsBackground.h"

#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <chrono>
#include <memory>
#include <vector>

class GraphSampleSource;
class ProcessStatCollector;
class ProcessStatCollectorItem;
class StatInterfaceTextItem;
class AttributedString;
class HistoryGraph;
class HistoryGraphContainer;
class Server;
class VNKTargetItem;
class VKViewController;
class StatCollector;
class StatCollectorItem;
class StatInterfaceGraphItem;

// The base of every stat panel of a connected server. The server makes a panel after the first data set
// when its collector exists, sets its display mode, places its tile in a column, and passes it every update
// of the collectors it observes; a panel lives until the server's cleanup.
class StatInterface : public QObject {
    Q_OBJECT
public:
    explicit StatInterface(Server* server);
    ~StatInterface() override;

    Server* server() const { return m_server; }
    // The agent's protocol version when the panel was made.
    qint64 protocol() const { return m_protocol; }
    InterfaceObjects& interfaceObjects() { return m_interfaceObjects; }
    template <class T> T* object(const QString& key) const { return m_interfaceObjects.get<T>(key); }

    // The statistic types whose collectors feed the panel; fixed for its life, as the server gathers them
    // once when it makes the panel.
    virtual QStringList observedCollectors() const { return {}; }
    virtual QString statType() const { return {}; }
    virtual void setMode(int mode) { m_mode = mode; }
    int mode() const { return m_mode; }

    // Updates. Mode 0 is live and refreshes the tile; modes 1 to 7 refresh the history graph when it shows
    // that storage mode. A forced update may pass no collector.
    virtual void collectorUpdatedForInterval(StatCollector* collector, int mode);
    // The graph of the details page's history section; none before the page is built, or without one.
    virtual HistoryGraph* historyGraph() const { return nullptr; }
    virtual void collectorUpdatedSession(StatCollector* collector) { (void)collector; }
    virtual void updateWithStatCollector(StatCollector* collector) { (void)collector; }
    virtual void collectorChildrenChanged(StatCollector* collector) { (void)collector; }
    // A reply that made the panel or changed the items of its collectors has been filed into every
    // collector: what changed in several of them is applied once. Work that may take longer than the turn
    // goes on when called again; answers whether it is done.
    virtual bool collectorsFinishedReply(const QDeadlineTimer& turn) {
        (void)turn;
        return true;
    }
    virtual void collectorLoadedValueForItem(StatCollector* collector, StatCollectorItem* item);

    // Undoes the panel's own state, then drops every view and page.
    virtual void cleanup();

    // Set by the server once it has laid out the panel's key; only enabled panels get their collectors
    // fetched.
    bool enabled = false;
    // Something to show: a panel without items is not placed.
    bool hasItems = false;
    // The tile takes a share of the column's free height.
    bool resizable = false;

    StatsSectionsBackground* view() const { return m_view; }
    StatInterfaceHeaderView* header() const { return m_header; }

protected:
    void setView(StatsSectionsBackground* view);
    void setHeader(StatInterfaceHeaderView* header) { m_header = header; }
    // A new tile of a module's look, 320 wide, as the panel's view.
    StatsSectionsBackground* makeModuleTile(int height);
    // The tile's section header, 320 x 29 and 6 points below the tile's top.
    void addTileHeader(const QString& label);
    // Display mode 2 shows the live graph under the header of a tile that takes a share of the column;
    // mode 1 takes it out and leaves the rows alone in a tile 64 high.
    void showLiveGraphForMode(StatInterfaceGraphItem* graph, int mode);

    // While a details page is open its collector is selected, so that it is asked for all of its data, and
    // the processes collector keeps the page's key among its selection keys; opening also makes both due.
    void selectCollector(const QString& type, bool selected);
    void selectProcesses(const QString& key, bool selected);
    // A page "<prefix>-vc", titled so, whose view is the scroll view "<prefix>-sv"; its back button runs the
    // action. The caller gives the scroll view its document.
    VKViewController* makePage(const QString& prefix, const QString& title, const VNKTargetItem& backAction);
    // The details page "h-vc", titled so, whose view is the scroll view "h-sv" with a plain container
    // "h-svc"; its back button runs the action.
    void makeDetailsPage(const QString& title, const VNKTargetItem& backAction);
    // The server's collector of that type for a graph to draw: none when the server has none.
    std::vector<std::shared_ptr<GraphSampleSource>> graphSources(const QString& collectorType) const;
    // The details section of the twenty busiest processes, ten lines of two rows with values of that kind;
    // the rows are appended to the list.
    static StatsSectionsBackground* makeProcessSection(int valueKind, QList<StatInterfaceTextItem*>& rows);
    // The collector's processes, in the order, into the rows: name and value text. Rows beyond the
    // processes keep their texts.
    using ProcessOrder = int (ProcessStatCollectorItem::*)(const ProcessStatCollectorItem&) const;
    static void fillProcessRows(const QList<StatInterfaceTextItem*>& rows, ProcessStatCollector& collector,
                                ProcessOrder order, QString (*valueText)(const ProcessStatCollectorItem&));
    // The same with values of two sizes (rates).
    static void fillProcessRows(const QList<StatInterfaceTextItem*>& rows, ProcessStatCollector& collector,
                                ProcessOrder order,
                                AttributedString (*valueText)(const ProcessStatCollectorItem&));
    // The history graph a container holds, if any.
    static HistoryGraph* graphIn(const HistoryGraphContainer* container);

    // A details page's scroll view (stored under the scroll key) gets a new document: a plain container,
    // or a grid of items, stored under the second key.
    void setupScrollView(const QString& scrollKey, const QString& containerKey);
    void setupScrollViewWithGrid(const QString& scrollKey, const QString& gridKey);
    // The page's sections, one under another; in a history page the last fills the visible height.
    void addViewsToScrollView(const QList<QWidget*>& views, const QString& scrollKey, bool history);

    // The graph draws up to that sample at its next display.
    static void showNewest(HistoryGraph* graph, double identifier);
    // A graph showing that storage mode takes the collector's newest sample when it has not yet, and is
    // drawn again when the reply brought that mode samples without a newer identifier.
    static void refreshHistory(HistoryGraph* graph, StatCollector* collector, int mode);
    // A history graph whose page opens starts over: no tool-tip, no cached drawing, the newest sample of
    // its first collector.
    static void showHistoryFromStart(HistoryGraph* graph);
    // The same for the history of items, which the graph now draws: up to the newest sample their first
    // holds of the graph's mode, or nothing while that ring is not loaded.
    static void showItemHistoryFromStart(HistoryGraph* graph,
                                         std::vector<std::shared_ptr<GraphSampleSource>> items);
    // After the page closed, the graph lets go of its drawing a while later (unless it has gone by then).
    static void clearCacheLater(HistoryGraph* graph, std::chrono::milliseconds delay);
    // An item's history page closed: the collector of that type and its items are no longer selected, and
    // the page's graph lets go of its drawing later.
    void closeItemHistory(const QString& collectorType, HistoryGraph* graph, std::chrono::milliseconds delay);

private:
    // The server outlives its panels.
    Server* m_server;
    qint64 m_protocol = 0;
    int m_mode = 0;
    InterfaceObjects m_interfaceObjects;
    QPointer<StatsSectionsBackground> m_view;
    QPointer<StatInterfaceHeaderView> m_header;
};
