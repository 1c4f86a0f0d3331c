#pragma once

#include "panels/VKViewController.h"
#include "shell/ConnectingErrorViewController.h"
#include "shell/ServerList.h"
#include "shell/VKNavigationControllerDelegate.h"
#include "shell/WelcomeViewController.h"

#include <QPointer>

#include <memory>

class NSViewColored;
class NetworkUtilities;
class NotificationCenter;
class OrvixCloudManager;
class Server;
class ServerCore;
class ServerEditor;
class ServerManager;
class SettingsController;
class StatInterfaceScrollView;
class UserDefaults;
class VKNavigationController;
struct AppEnvironment;

// Everything in the main window below the title bar: the sidebar with the server list at the left, the
// page area driven by the navigation at the right, the fixed pages, and the shared server manager, which it
// makes. It shows the connecting, reconnecting and connection-error pages and hides or shows the sidebar.
class OrvixViewController : public VKViewController, public VKNavigationControllerDelegate {
    Q_OBJECT
public:
    static constexpr int sidebarWidth = 250;

    explicit OrvixViewController(const AppEnvironment& environment);
    ~OrvixViewController() override;

    // With no server selected: the welcome page alone, its invitation shown only while the list is empty.
    void updateWelcomeState();

    void showConnecting(ServerCore* server);
    void showReconnecting(ServerCore* server);
    void showConnectionError(ServerCore* server);
    // The connecting or error page's sentence names its server as it is called now.
    void updateConnectingSentence();

    void toggleSourceList();
    // The toolbar's tools: the network tools window, made on first use, in front on the page.
    void ping();
    void trace();
    NetworkUtilities* networkUtilities() const { return m_networkUtilities.get(); }

    // The overlays, laid over the whole content and faded in.
    // The form for a server entered by hand; an add already open stays as it is.
    void addServer();
    void editServer(Server* server);
    // Asks before the server goes.
    void requestServerDeletion(Server* server);
    // The display settings of the selected server's panels.
    void serverSettings();
    // The program's settings.
    void settings();
    // Made on first use.
    ServerEditor& sharedServerEditor();
    SettingsController& sharedSettingsController();
    // The mirror that the editor's changes also go to.
    void setCloudManager(OrvixCloudManager* cloud);

    VKNavigationController* statNavigation() const { return m_statNavigation.get(); }
    WelcomeViewController* welcomeView() const { return m_welcomeView.get(); }
    ConnectingErrorViewController* connectingErrorView() const { return m_connectingErrorView.get(); }
    NSViewColored* sidebar() const { return m_sidebar; }
    ServerList* serverList() const { return m_serverList; }
    bool sourceListVisible() const { return m_sourceListVisible; }
    ServerManager* serverManager() const { return m_serverManager.get(); }

private:
    enum class ConnectingPage { Connecting, Reconnecting, Error };
    void showConnectingPage(ServerCore* server, ConnectingPage kind);
    void placeSidebar(bool visible);
    void showNetworkTools(void (NetworkUtilities::*page)());
    enum class Overlay { Form, DeleteConfirmation, DisplaySettings };
    void showEditorOverlay(Overlay kind, Server* server);

    UserDefaults& m_defaults;
    NotificationCenter& m_notifications;
    QPointer<OrvixCloudManager> m_cloudManager;
    std::unique_ptr<VKNavigationController> m_statNavigation;
    std::unique_ptr<WelcomeViewController> m_welcomeView;
    std::unique_ptr<ConnectingErrorViewController> m_connectingErrorView;
    QPointer<NSViewColored> m_sidebar;
    QPointer<StatInterfaceScrollView> m_sidebarScroll;
    QPointer<ServerList> m_serverList;
    bool m_sourceListVisible = false;
    ConnectingPage m_connectingPage = ConnectingPage::Connecting;
    std::unique_ptr<ServerManager> m_serverManager;
    std::unique_ptr<NetworkUtilities> m_networkUtilities;
    std::unique_ptr<ServerEditor> m_serverEditor;
    std::unique_ptr<SettingsController> m_settingsController;
};
