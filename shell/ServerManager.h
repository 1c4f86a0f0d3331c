#pragma once

#include "connection/ConnectionTimings.h"
#include "connection/ServerManagerCore.h"
#include "panels/ServerManagerInterface.h"
#include "shell/ServerList.h"

#include <QPointer>
#include <QString>

class OrvixViewController;
class PasscodeController;
class QAction;
class Server;
class VKNavigationController;
class VNKButton;
struct AppEnvironment;

// The window's half of the server list: every connection event of the active server decides the page the
// user sees (connecting, reconnecting, the server's page, the error page, the welcome page), the selection
// is saved as the active servers and restored at launch, and the Servers menu and the server-settings
// button follow the selected server. Events of other servers change only their own rows.
class ServerManager : public ServerManagerCore, public ServerManagerInterface {
public:
    explicit ServerManager(const AppEnvironment& environment);
    ~ServerManager() override;

    // The one manager of the window while it exists.
    static ServerManager* sharedServerManager();

    // Set by the main window.
    QPointer<OrvixViewController> viewController;
    QPointer<VKNavigationController> serverNavigation;
    QPointer<ServerList> serverList;
    QPointer<QAction> editServerMenuItem;
    QPointer<QAction> deleteServerMenuItem;
    QPointer<VNKButton> serverSettingsButton;

    // Connection events.
    void serverDisconnectedWithError(ServerCore* server, const std::optional<SocketError>& error) override;
    void serverWillConnect(ServerCore* server) override;
    void serverRequestedAuthorization(ServerCore* server) override;
    void serverRejectedAuthorization(ServerCore* server) override;
    void serverAcceptedAuthorization(ServerCore* server) override;
    void serverDidConnect(ServerCore* server) override;
    void serverFailedToConnect(ServerCore* server) override;
    void serverFailedToReconnect(ServerCore* server) override;
    void serverWillReconnect(ServerCore* server) override;
    void serverDidEject(ServerCore* server) override;

    // The active servers of the last run, appended to those held.
    void restoreActiveServers();
    // Connects every restored server entered by hand again, and marks the selected one.
    void restoreConnectionStates();
    // The first server whose selected flag is set.
    Server* selectedServer() const;
    // The Servers menu's Edit and Delete for a selected server entered by hand; the server-settings button
    // for any selected server.
    void updateMenuItemStates();
    void addActiveServer(ServerCore* server) override;
    void removeActiveServer(ServerCore* server) override;
    void selectServer(ServerCore* server) override;
    void serversUpdated() override;
    void removeServerWithUUID(const QString& uuid) override;
    // Takes the server's row out at once and disconnects it quietly.
    void removeServerWithBonjourService(const BonjourService& service) override;
    // The server's page alone, shown at once.
    void showConnection(ServerCore* server);
    // The passcode prompt's close button: the active server gives up connecting.
    void passcodeCancelled();
    // The prompts of agents that ask for a passcode or password, made on first use.
    PasscodeController& sharedPasscodeController();
    // The Servers menu's Edit and Delete act on the server they were last enabled for.
    void editMenuTarget();
    void deleteMenuTarget();

    // What the servers ask of the window.
    void pushViewController(VKViewController* page) override;
    void editServer(Server* server) override;
    void requestServerDeletion(Server* server) override;
    const OVSVersionChecker* versionChecker() const override { return m_versionChecker; }

protected:
    std::unique_ptr<ServerCore> makeServer(const QVariantMap& settings) override;

private:
    bool isActive(const ServerCore* server) const;
    void saveActiveServers();
    // Both prompts leave at once, emptied.
    void removePasscodeOverlays();
    // The prompts name the active server, the only one they are ever shown for.
    void showPromptedServerName();

    ConnectionTimings m_timings;
    const OVSVersionChecker* m_versionChecker;
    std::unique_ptr<PasscodeController> m_passcodeController;
    QPointer<Server> m_menuTarget;
};
