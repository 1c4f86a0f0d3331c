#pragma once

#include "connection/ServerCore.h"
#include "panels/ObservedCollectors.h"
#include "panels/ServerColumnView.h"
#include "panels/ServerListCell.h"
#include "panels/StructuredDisks.h"
#include "panels/VKViewController.h"

#include <QPointer>
#include <QStringList>

#include <chrono>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class OVSVersionChecker;
class ServerManagerInterface;
class StatInterface;
namespace StatInterfaceRegistry {
struct Entry;
}

// The interface half of one watched server: its page with the two columns of panels, its row in the
// sidebar, and the panels of the current connection. It passes every connection event on to the core and
// then brings its row and panels up to date, feeds the panels after every reply while it is the selected
// server, tells the connection which collectors are worth fetching, and opens details pages.
class Server : public ServerCore, public VKViewControllerDelegate {
public:
    // Row status icons.
    enum StatusTag { NoStatus = 0, ProblemStatus = 1, PasscodeStatus = 2 };

    // The settings record as ServerCore takes it; the interface is the shell's server manager.
    Server(const QVariantMap& settings, ServerManagerCore* manager, ServerManagerInterface* interface);
    ~Server() override;

    // Life cycle.
    void setup() override;
    void cleanup() override;
    void cleanupFinal() override;
    void edit() override;
    void deleteServer();
    bool updateSettings(const QVariantMap& settings) override;

    // Connection hooks: the core first, then the row.
    void connect() override;
    void connecting() override;
    void requestPasscode(qint64 passcodeType) override;
    void acceptedPasscode() override;
    void passcodeCancelled();
    void failedToConnect() override;
    void connected() override;
    void disconnected() override;
    void eject() override;
    void silentEject() override;

    // Selection styling, sent by the server manager.
    void didSelect();
    void didUnselect();
    void updateSpinner();
    void updateModelIcon() override;

    // Panels.
    void loadInterfaces();
    void updateInterfaceModes();
    // 0 hidden, 1 small, 2 large: the server's own "Display-Modes", then the user defaults' "Display-Modes",
    // then "Display-Modes-Default", else 1.
    int modeForKey(const QString& key) const;
    StatInterface* interfaceWithKey(const QString& key) const;
    StatCollector* collectorForKey(const QString& key);
    // The same, for a graph that keeps drawing the collector.
    std::shared_ptr<StatCollector> sharedCollectorForKey(const QString& key);
    // The collectors that the volumes are grouped from.
    DiskCollectors diskCollectors();
    // The volumes grouped by what they live on, from the collectors as they are now.
    std::vector<DiskGroupEntry> structuredDisks();
    const std::map<QString, std::unique_ptr<StatInterface>>& statInterfaces() const {
        return m_statInterfaces;
    }

    // Updates after a reply, for the selected server only; the forced update before the page is shown
    // passes every storage mode whether or not it changed.
    void fetchedData() override;
    void updateInterface();
    void forceInterfaceUpdate();
    bool isCollectorDisabled(const StatCollector* collector) const override;
    // Offers the agent update notice when a newer build than the agent's is published for its platform
    // and the user has not hidden that build.
    void checkServerVersion() override;
    const OVSVersionChecker* versionChecker() const;
    void collectorChildrenChanged(StatCollector* collector) override;
    void collectorLoadedValueForItem(StatCollector* collector, StatCollectorItem* item) override;

    // Layout: a relayout asked for during a reply runs once at its end.
    void rebuildInterface();
    void gotFirstDataSet() override;
    void dataUpdateComplete() override;
    void rebuildInterfaceNow();
    // The panel keys of the left and the right column for a platform.
    static std::pair<QStringList, QStringList> columnOrder(qint64 platform);
    void layoutColumn(int column, const QStringList& keys);

    // Details pages: a page opened blocks further ones for a moment (two quick taps open one page).
    void showPage(VKViewController* page);
    void unblockHistoryTaps();
    void setHistoryTapGuard(std::chrono::milliseconds guard) { m_historyTapGuard = guard; }

    VKViewController* viewController() const { return m_viewController.get(); }
    ServerListCell* sourceListItem() const { return m_sourceListItem; }
    ServerColumnView* view() const { return m_view; }
    int statusTag() const { return m_statusTag; }

    bool blockingHistoryTaps = false;
    bool interfaceUpdatesEnabled = false;
    bool interfaceUpdateNeeded = false;
    int disconnectMode = 0;

private:
    template <class Each> void forEachObservedCollector(Each each);
    // Makes the entry's panel when the collector it shows is there and the panel is not.
    void loadInterface(const StatInterfaceRegistry::Entry& entry);
    void buildRow();
    void showStatus(StatusTag tag);
    void showSpinner(bool spinning);
    void showSelection(bool selected);
    QString rowImageName(const QString& name) const;

    ServerManagerInterface* m_interface;
    std::unique_ptr<VKViewController> m_viewController;
    QPointer<ServerColumnView> m_view;
    QPointer<ServerListCell> m_sourceListItem;
    std::map<QString, std::unique_ptr<StatInterface>> m_statInterfaces;
    ObservedCollectors m_observed;
    // The panels made or told of changed items during the reply under way, to finish it once it is filed.
    std::vector<StatInterface*> m_childrenChanged;
    int m_statusTag = NoStatus;
    std::chrono::milliseconds m_historyTapGuard{500};
};
