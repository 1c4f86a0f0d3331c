/*
 * Passes connection events on to the base class and, when they concern the active server, chooses
 * what the window shows: a prompt, a progress page, the error page or the server's own page. A
 * lost connection goes through ReconnectionRule, whose decision leads back into this class's own
 * event methods. Adding or removing an active server saves the list and refreshes the menu.
 * restoreActiveServers has to run before restoreConnectionStates, which walks the list it fills.
 * The window's parts are QPointers tested before use, so events may arrive while some are unset.
 */
#include "shell/ServerManager.h"

#include "connection/DeviceLog.h"
#include "connection/RemoteConnectionOVS.h"
#include "kit/VNKButton.h"
#include "panels/Server.h"
#include "platform/UserDefaults.h"
#include "shell/AppEnvironment.h"
#include "shell/OrvixViewController.h"
#include "shell/OverlayFade.h"
#include "shell/PasscodeController.h"
#include "shell/PasscodeDotsView.h"
#include "shell/ReconnectionRule.h"
#include "shell/ServerList.h"
#include "shell/VKNavigationController.h"

#include <QAction>

namespace {

const QString selectedServersKey = QStringLiteral("selected-servers");

// Does not own the manager; the constructor sets it and the destructor clears it.
ServerManager* sharedInstance = nullptr;

// Gives null for a null pointer as well as for a server of another type, so callers test the
// result.
Server* asServer(ServerCore* server) {
    return dynamic_cast<Server*>(server);
}

} // namespace

ServerManager::ServerManager(const AppEnvironment& environment)
    : ServerManagerCore(*environment.defaults)
    , m_timings(environment.timings)
    , m_versionChecker(environment.versionChecker) {
    sharedInstance = this;
}

ServerManager::~ServerManager() {
    // The prompts hold a reference to this manager, so they go first, while its other members
    // still exist.
    m_passcodeController.reset();
    // A manager made later has taken the pointer over, and the end of an older one must not clear
    // it.
    if (sharedInstance == this)
        sharedInstance = nullptr;
}

ServerManager* ServerManager::sharedServerManager() {
    return sharedInstance;
}

std::unique_ptr<ServerCore> ServerManager::makeServer(const QVariantMap& settings) {
    auto server = std::make_unique<Server>(settings, this, this);
    server->setTimings(m_timings);
    return server;
}

// Null is ruled out first: with no active server, comparing null with null would otherwise call a
// missing server active.
bool ServerManager::isActive(const ServerCore* server) const {
    return server && server == activeServer();
}

// Connection events

void ServerManager::serverDisconnectedWithError(ServerCore* server, const std::optional<SocketError>& error) {
    ServerManagerCore::serverDisconnectedWithError(server, error);
    if (isActive(server))
        removePasscodeOverlays();
    // The rule gets copied values, not the server, so its decision rests on the state found before
    // a branch below changes anything.
    ReconnectionRule::LostConnection lost;
    lost.name = server->name();
    lost.state = server->state;
    lost.reconnectAttempts = server->reconnectAttempts;
    lost.identified = !server->serverUUID.isEmpty();
    lost.statusDescription = server->detailedStatusDescription();
    if (error)
        lost.errorDescription = error->description;
    const ReconnectionRule::Decision decision = ReconnectionRule::decide(lost);
    for (const QString& line : decision.logLines)
        VNKDeviceLog(line);
    switch (decision.action) {
    case ReconnectionRule::GiveUp:
        serverFailedToReconnect(server);
        break;
    case ReconnectionRule::TryAgain:
        serverWillReconnect(server);
        server->reconnect();
        break;
    // connecting() is called here because serverWillReconnect calls it for the active server only,
    // and the server may be another one.
    case ReconnectionRule::StartReconnecting:
        serverWillReconnect(server);
        server->startReconnect();
        server->connecting();
        break;
    case ReconnectionRule::FailConnecting:
        serverFailedToConnect(server);
        break;
    case ReconnectionRule::Nothing:
        break;
    }
    // Reached after every decision, Nothing included, so the server must outlive whichever handler
    // ran above.
    server->cleanup();
}

void ServerManager::serverWillConnect(ServerCore* server) {
    VNKDeviceLog(QStringLiteral("Server '%1' Connecting").arg(server->name()));
    ServerManagerCore::serverWillConnect(server);
    if (isActive(server) && viewController)
        viewController->showConnecting(server);
}

void ServerManager::serverRequestedAuthorization(ServerCore* server) {
    ServerManagerCore::serverRequestedAuthorization(server);
    // Tested before the prompts are fetched, so a request from another server neither creates them
    // nor empties the one on screen.
    if (!isActive(server) || !viewController)
        return;
    PasscodeController& prompts = sharedPasscodeController();
    // Emptied before it is shown, so that nothing typed for an earlier request is carried into
    // this one.
    prompts.reset();
    // Type 0 asks for a passcode and any other value for a password; passcodeCancelled makes the
    // same test to find the prompt shown here.
    const bool passcode = server->passcodeType == 0;
    NSViewColored* overlay = passcode ? prompts.passcodeView() : prompts.passwordView();
    // The other kind of prompt, left from another server, gives way.
    OverlayFade::remove(passcode ? prompts.passwordView() : prompts.passcodeView());
    showPromptedServerName();
    OverlayFade::prepare(overlay);
    OverlayFade::present(overlay, viewController->view());
    if (passcode)
        prompts.dotsView()->setFocus();
    else
        prompts.passwordField()->setFocus();
}

void ServerManager::showPromptedServerName() {
    const ServerCore* server = activeServer();
    // Does not create the prompts just to name them: serverRequestedAuthorization calls this again
    // once they exist.
    if (!m_passcodeController || !server)
        return;
    const QString name = QStringLiteral("\"%1\"").arg(server->name());
    // Both prompts get the name, so it is right whichever kind is on screen.
    m_passcodeController->passcodeServerName()->setText(name);
    m_passcodeController->passwordServerName()->setText(name);
}

void ServerManager::serverRejectedAuthorization(ServerCore* server) {
    ServerManagerCore::serverRejectedAuthorization(server);
    if (isActive(server))
        sharedPasscodeController().rejected();
}

void ServerManager::serverAcceptedAuthorization(ServerCore* server) {
    ServerManagerCore::serverAcceptedAuthorization(server);
    if (isActive(server))
        removePasscodeOverlays();
}

void ServerManager::removePasscodeOverlays() {
    // Without a controller no prompt was ever shown, so there is nothing to take away and none is
    // made.
    if (!m_passcodeController)
        return;
    m_passcodeController->reset();
    OverlayFade::remove(m_passcodeController->passcodeView());
    OverlayFade::remove(m_passcodeController->passwordView());
}

void ServerManager::passcodeCancelled() {
    Server* server = asServer(activeServer());
    if (!server)
        return;
    // The server is still used after eject(), so it must survive to the end of this method. The
    // error page is asked for before the ejection.
    server->passcodeCancelled();
    PasscodeController& prompts = sharedPasscodeController();
    // What was typed goes now, not at the next prompt.
    prompts.reset();
    OverlayFade::dismiss(server->passcodeType == 0 ? prompts.passcodeView() : prompts.passwordView(),
                         QEasingCurve::Linear);
    if (viewController)
        viewController->showConnectionError(server);
    server->eject();
    server->didUnselect();
}

PasscodeController& ServerManager::sharedPasscodeController() {
    // Made at the first call and kept for later prompts, so callers can rely on the reference
    // until the manager goes.
    if (!m_passcodeController)
        m_passcodeController = std::make_unique<PasscodeController>(*this);
    return *m_passcodeController;
}

void ServerManager::serverDidConnect(ServerCore* server) {
    ServerManagerCore::serverDidConnect(server);
    if (isActive(server))
        showConnection(server);
}

void ServerManager::serverFailedToConnect(ServerCore* server) {
    // Asked before the base class handles the failure, so that the window's part does not depend
    // on what this does to the active server.
    const bool active = isActive(server);
    ServerManagerCore::serverFailedToConnect(server);
    if (!active)
        return;
    // A code sent that was never answered: the prompt would stand over the error page for nothing.
    removePasscodeOverlays();
    server->disconnected();
    if (viewController)
        viewController->showConnectionError(server);
}

void ServerManager::serverFailedToReconnect(ServerCore* server) {
    const bool active = isActive(server);
    ServerManagerCore::serverFailedToReconnect(server);
    VNKConsoleLog(QStringLiteral("serverFailedToReconnect"));
    if (!active)
        return;
    removePasscodeOverlays();
    if (viewController)
        viewController->showConnectionError(server);
}

void ServerManager::serverWillReconnect(ServerCore* server) {
    // The qualified call skips this class's own serverWillConnect, whose log line and connecting
    // page do not belong to a reconnection.
    ServerManagerCore::serverWillConnect(server);
    if (!isActive(server))
        return;
    server->connecting();
    // Leaves any pages opened above the server's page, which showConnection put at the root.
    if (serverNavigation)
        serverNavigation->popToRootViewController();
    if (viewController)
        viewController->showReconnecting(server);
}

void ServerManager::serverDidEject(ServerCore* server) {
    ServerManagerCore::serverDidEject(server);
    // There is no test for the active server here: the ejection of any server refreshes the
    // welcome state.
    if (viewController)
        viewController->updateWelcomeState();
}

// Active servers

void ServerManager::restoreActiveServers() {
    const QVariantList saved = userDefaults().arrayForKey(selectedServersKey);
    // Nothing is cleared first, so a second call would list each saved server twice. An entry that
    // is no map becomes an empty one, which restoreConnectionStates skips for its missing uuid.
    for (const QVariant& entry : saved)
        activeServers().append(entry.toMap());
}

void ServerManager::restoreConnectionStates() {
    // A copy, because connecting servers may change the live list while the loop runs.
    const QVariantList entries = activeServers();
    for (const QVariant& value : entries) {
        const QVariantMap entry = value.toMap();
        const QString uuid = entry.value(QStringLiteral("uuid")).toString();
        if (uuid.isEmpty())
            continue;
        Server* server = asServer(serverWithUUID(uuid));
        if (!server)
            continue;
        VNKDeviceLog(QStringLiteral("Reconnecting to '%1'").arg(server->name()));
        // The order matters: the old connection is dropped, the new one announced, and the state
        // set to Connecting last, so that events raised during connect() find it so.
        server->disconnect();
        serverWillConnect(server);
        server->state = ServerCore::Connecting;
        server->connect();
        if (entry.value(QStringLiteral("selected")).toBool())
            server->didSelect();
    }
    // Once after the loop, when the selected flags are settled.
    updateMenuItemStates();
}

// Goes by the servers' own flags, not by activeServer(), so the two can name different servers.
// Gives null when no flag is set.
Server* ServerManager::selectedServer() const {
    for (ServerCore* server : connections())
        if (server->selected)
            return asServer(server);
    return nullptr;
}

void ServerManager::updateMenuItemStates() {
    Server* server = selectedServer();
    // Servers found through Bonjour cannot be edited or deleted. With one selected, both menu
    // items are disabled but the settings button shows; with none selected, the button is hidden
    // too.
    const bool manual = server && server->type() != ServerCore::Bonjour;
    // A QPointer, so a menu action that comes after the server was deleted finds null and does
    // nothing.
    m_menuTarget = manual ? server : nullptr;
    for (QAction* item : {editServerMenuItem.data(), deleteServerMenuItem.data()})
        if (item)
            item->setEnabled(manual);
    if (serverSettingsButton)
        serverSettingsButton->setVisible(server != nullptr);
}

void ServerManager::editMenuTarget() {
    if (m_menuTarget)
        m_menuTarget->edit();
}

void ServerManager::deleteMenuTarget() {
    if (m_menuTarget)
        m_menuTarget->deleteServer();
}

void ServerManager::saveActiveServers() {
    // Writes the whole list each time, under the key restoreActiveServers reads.
    userDefaults().setObject(activeServers(), selectedServersKey);
    updateMenuItemStates();
}

void ServerManager::addActiveServer(ServerCore* server) {
    ServerManagerCore::addActiveServer(server);
    saveActiveServers();
}

void ServerManager::removeActiveServer(ServerCore* server) {
    ServerManagerCore::removeActiveServer(server);
    saveActiveServers();
}

void ServerManager::selectServer(ServerCore* server) {
    // Every row is told, so that one selection replaces another. The flags are set before the menu
    // update at the end, which looks for the selected server by them.
    for (ServerCore* other : connections()) {
        if (Server* row = asServer(other))
            other == server ? row->didSelect() : row->didUnselect();
    }
    ServerManagerCore::selectServer(server);
    updateMenuItemStates();
}

void ServerManager::serversUpdated() {
    ServerManagerCore::serversUpdated();
    if (serverList) {
        // The rows are gathered anew in the order of connections(), leaving out servers that are
        // not of type Server.
        QList<ServerListCell*> rows;
        for (ServerCore* server : connections())
            if (Server* row = asServer(server))
                rows << row->sourceListItem();
        serverList->setServers(rows);
        // The width stays; the result of redisplay() becomes the new height.
        serverList->resize(serverList->width(), serverList->redisplay());
    }
    // The selected server may be the one that went.
    updateMenuItemStates();
    // A renamed server is named anew wherever the window names it.
    showPromptedServerName();
    if (viewController) {
        viewController->updateConnectingSentence();
        viewController->updateWelcomeState();
    }
}

void ServerManager::removeServerWithUUID(const QString& uuid) {
    // Comes before the base class removes the server, because the lookup by uuid needs it to be
    // still known.
    removeActiveServer(serverWithUUID(uuid));
    ServerManagerCore::removeServerWithUUID(uuid);
}

void ServerManager::removeServerWithBonjourService(const BonjourService& service) {
    for (ServerCore* server : connections()) {
        // A server without a connection has no service to compare.
        if (!server->connection() || server->connection()->service != service)
            continue;
        // A prompt must not stay up for a server that is about to vanish.
        if (isActive(server))
            removePasscodeOverlays();
        if (Server* row = asServer(server); row && serverList)
            serverList->removeServer(row->sourceListItem());
        if (server->state != ServerCore::Idle)
            server->silentEject();
    }
    // Last, because the loop above still needs the servers, their connections and their rows.
    ServerManagerCore::removeServerWithBonjourService(service);
}

void ServerManager::showConnection(ServerCore* core) {
    Server* server = asServer(core);
    if (!server || !serverNavigation)
        return;
    // The flag is set before the menu or the list next asks for the selected server.
    server->selected = true;
    server->forceInterfaceUpdate();
    // Emptying the stack makes this page the root, to which a later reconnection returns. It is
    // pushed with 0, where pushViewController passes 0.5, so it appears without a transition.
    serverNavigation->removeAllViewControllers();
    serverNavigation->pushViewController(server->viewController(), 0);
}

// What the servers ask of the window

void ServerManager::pushViewController(VKViewController* page) {
    if (serverNavigation)
        serverNavigation->pushViewController(page, 0.5f);
}

void ServerManager::editServer(Server* server) {
    // Without a window controller the request is dropped, as is a deletion request below.
    if (viewController)
        viewController->editServer(server);
}

void ServerManager::requestServerDeletion(Server* server) {
    if (viewController)
        viewController->requestServerDeletion(server);
}
