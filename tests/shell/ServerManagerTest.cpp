// The window's half of the server list, with its real pages and servers; the servers' addresses are a
// closed port on this computer, so a connection that starts fails there.
#include "shell/ServerManager.h"

#include "TestSupport.h"
#include "kit/NSLabel.h"
#include "kit/VNKButton.h"
#include "panels/Server.h"
#include "platform/UserDefaults.h"
#include "shell/AppEnvironment.h"
#include "shell/ConnectingErrorViewController.h"
#include "shell/OrvixViewController.h"
#include "shell/VKNavigationController.h"
#include "shell/WelcomeViewController.h"

#include <QAction>
#include <QEvent>
#include <QTcpServer>

#include <gtest/gtest.h>
#include <memory>

namespace {

// A port on this computer that refuses connections.
quint16 closedPort() {
    // Port 0 lets the system pick a free port. The listener closes when it goes out of scope,
    // after its number has been read, so nothing listens there by the time the caller uses it.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// Each call looks up its own closed port and stores it as text, so two records need not share one.
QVariantMap record(const QString& uuid, const QString& name) {
    return {{"uuid", uuid},           {"name", name},
            {"address", "127.0.0.1"}, {"port", QString::number(closedPort())},
            {"lastupdate", "1.0"},    {"ssl_bypass", false}};
}

// Counts the times a view is taken out of its parent or put into one.
class ParentChanges : public QObject {
public:
    // Qt forgets an event filter once the filter object is destroyed, so a counter on the stack
    // may go before the view it watches.
    explicit ParentChanges(QWidget* view) { view->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // The comparison adds 1 for a parent change and 0 for other events, so a view taken out
        // and put back counts 2. Returning false passes the event on to the view, which behaves as
        // if unwatched.
        count += event->type() == QEvent::ParentChange;
        return false;
    }
};

class ServerManagerTest : public testing::Test {
protected:
    // The servers are stored before there is a controller, because start() builds the window from
    // what the defaults then hold. A derived fixture passes its own list in place of the two
    // records.
    explicit ServerManagerTest(const QVariantList& servers = {record("a", "Alpha"), record("b", "Beta")})
        : defaults(TestSupport::freshFolder("server-manager") + "/defaults.json") {
        defaults.setObject(servers, "servers");
    }

    // Tests call this themselves, so that they can first store further defaults, as the restore
    // and sidebar tests do. The manager belongs to the controller, and the pointers to the menu
    // items and the button are handed over only once the controller exists.
    void start() {
        AppEnvironment environment;
        environment.defaults = &defaults;
        // No retry comes on its own while a test looks.
        environment.timings.reconnectWait = std::chrono::minutes(5);
        controller = std::make_unique<OrvixViewController>(environment);
        manager = controller->serverManager();
        manager->editServerMenuItem = &editItem;
        manager->deleteServerMenuItem = &deleteItem;
        manager->serverSettingsButton = &settingsButton;
    }

    // Null for an unknown id, since the cast of a null pointer is null; the removal test relies on
    // this. The cast also gives null for an entry that is not a Server.
    Server* server(const QString& uuid) { return dynamic_cast<Server*>(manager->serverWithUUID(uuid)); }
    // The bottom page of the stack, not the top one. value(0) gives null for an empty stack where
    // operator[] would assert.
    VKViewController* shownPage() const { return controller->statNavigation()->viewControllers().value(0); }
    QString pageLine() const { return controller->connectingErrorView()->line1()->text(); }
    QVariantList savedActiveServers() const { return defaults.arrayForKey("selected-servers"); }

    // Declared before the controller, which holds a pointer to it: members are destroyed in
    // reverse order, so the store outlives the controller.
    UserDefaults defaults;
    std::unique_ptr<OrvixViewController> controller;
    ServerManager* manager = nullptr;
    QAction editItem;
    QAction deleteItem;
    VNKButton settingsButton;
};

} // namespace

TEST_F(ServerManagerTest, StartsOnTheWelcomePageWithOneRowPerServer) {
    start();
    EXPECT_EQ(shownPage(), controller->welcomeView());
    ASSERT_EQ(controller->serverList()->items().size(), 2);
    EXPECT_EQ(controller->serverList()->items()[1], server("b")->sourceListItem());
    // Two rows of 32 points each.
    EXPECT_EQ(controller->serverList()->height(), 64);
    // The invitation is for an empty list only.
    EXPECT_TRUE(controller->welcomeView()->line1()->isHidden());
}

TEST_F(ServerManagerTest, SelectingSavesTheActiveServerAndTheMenusFollowIt) {
    start();
    // Nothing was saved as active, so this leaves no selection, and the menus must show that
    // before the first server is selected.
    manager->restoreConnectionStates();
    EXPECT_FALSE(editItem.isEnabled());
    EXPECT_TRUE(settingsButton.isHidden());

    manager->selectServer(server("a"));
    EXPECT_EQ(shownPage(), controller->connectingErrorView());
    EXPECT_EQ(pageLine(), "Connecting to “Alpha”");
    EXPECT_TRUE(editItem.isEnabled());
    EXPECT_TRUE(deleteItem.isEnabled());
    EXPECT_FALSE(settingsButton.isHidden());

    manager->selectServer(server("b"));
    EXPECT_TRUE(server("b")->selected);
    EXPECT_FALSE(server("a")->selected);
    // Alpha stays in the saved list after Beta is selected, with its flag cleared, and the entries
    // keep the order in which the servers were first selected.
    EXPECT_EQ(savedActiveServers(), (QVariantList{QVariantMap{{"uuid", "a"}, {"selected", false}},
                                                  QVariantMap{{"uuid", "b"}, {"selected", true}}}));

    // A server found by Bonjour cannot be edited, but has display settings.
    BonjourService service;
    // The id looked up below, bonjour-found, has the spelling of the service's name; the record's
    // "Found" is written differently so that the two cannot be confused.
    service.name = "found";
    service.txtRecord.insert("name", "Found");
    manager->addBonjourServerWithService(service);
    ServerCore* found = manager->serverWithUUID("bonjour-found");
    ASSERT_NE(found, nullptr);
    manager->selectServer(found);
    EXPECT_FALSE(editItem.isEnabled());
    EXPECT_FALSE(settingsButton.isHidden());

    // Nothing selected: the button goes, and the welcome page is back.
    found->eject();
    EXPECT_TRUE(settingsButton.isHidden());
    EXPECT_EQ(shownPage(), controller->welcomeView());
}

TEST_F(ServerManagerTest, TheMenusLetGoOfASelectedServerThatGoes) {
    start();
    manager->selectServer(server("a"));
    ASSERT_TRUE(deleteItem.isEnabled());
    // The removed server is the selected one. Items left enabled here would refer to a server that
    // is no longer in the list.
    manager->removeServerWithUUID("a");
    EXPECT_EQ(server("a"), nullptr);
    EXPECT_FALSE(editItem.isEnabled());
    EXPECT_FALSE(deleteItem.isEnabled());
    EXPECT_TRUE(settingsButton.isHidden());

    BonjourService service;
    service.name = "found";
    service.txtRecord.insert("name", "Found");
    manager->addBonjourServerWithService(service);
    manager->selectServer(manager->serverWithUUID("bonjour-found"));
    ASSERT_FALSE(settingsButton.isHidden());
    // The service alone identifies the server to remove; no id is passed.
    manager->removeServerWithBonjourService(service);
    EXPECT_EQ(manager->serverWithUUID("bonjour-found"), nullptr);
    EXPECT_TRUE(settingsButton.isHidden());

    // Another server that goes leaves the selection's menus as they are.
    manager->selectServer(server("b"));
    // The same service is added a second time after its removal, so its id must be free again.
    // Beta stays selected while it comes and goes.
    manager->addBonjourServerWithService(service);
    manager->removeServerWithBonjourService(service);
    EXPECT_TRUE(editItem.isEnabled());
    EXPECT_FALSE(settingsButton.isHidden());
}

TEST_F(ServerManagerTest, OnlyTheActiveServersEventsChangeThePage) {
    start();
    manager->selectServer(server("a"));
    Server* beta = server("b");
    // The manager's callbacks are called directly, as if Beta had gone through a whole failed
    // connection while Alpha is the active server.
    manager->serverWillConnect(beta);
    manager->serverDidConnect(beta);
    manager->serverFailedToConnect(beta);
    EXPECT_EQ(shownPage(), controller->connectingErrorView());
    EXPECT_EQ(pageLine(), "Connecting to “Alpha”");

    // A connected server whose agent identified itself reconnects, and only the active one shows it.
    for (Server* dropped : {beta, server("a")}) {
        // No connection was ever made, so the state and the agent's id are set by hand; the drop
        // carries no error. One drop moves each server to Reconnecting and counts its first
        // attempt.
        dropped->state = ServerCore::Connected;
        dropped->serverUUID = "agent";
        manager->serverDisconnectedWithError(dropped, std::nullopt);
        EXPECT_EQ(dropped->state, ServerCore::Reconnecting);
        EXPECT_EQ(dropped->reconnectAttempts, 1);
    }
    EXPECT_EQ(pageLine(), "Reconnecting to “Alpha”");

    // Out of attempts: the error page, with Retry.
    Server* alpha = server("a");
    // With two attempts already counted, the next drop is not retried: the page offers Retry, its
    // animation stops, and there is no active server any more.
    alpha->reconnectAttempts = 2;
    manager->serverDisconnectedWithError(alpha, std::nullopt);
    EXPECT_EQ(pageLine(), "Unable to connect to “Alpha”");
    EXPECT_EQ(controller->connectingErrorView()->button()->title(), "Retry");
    EXPECT_FALSE(controller->connectingErrorView()->animationImageView()->isAnimating());
    EXPECT_EQ(manager->activeServer(), nullptr);
}

TEST_F(ServerManagerTest, RestoresTheSavedActiveServersAndConnectsThoseEnteredByHand) {
    // Three kinds of entry: an id with no stored server, a Bonjour server that has not been found
    // yet, and a stored server that was selected.
    defaults.setObject(QVariantList{QVariantMap{{"uuid", "gone"}, {"selected", false}},
                                    QVariantMap{{"bonjour-uuid", "bonjour-later"}, {"selected", false}},
                                    QVariantMap{{"uuid", "b"}, {"selected", true}}},
                       "selected-servers");
    start();
    manager->restoreActiveServers();
    // The entries without a server are kept too, so the count is 3 and not 1.
    EXPECT_EQ(manager->activeServers().size(), 3);
    // Runs after the active servers are restored, because it works from that list: Beta is in it
    // and starts connecting, Alpha is not and stays idle.
    manager->restoreConnectionStates();
    EXPECT_EQ(server("b")->state, ServerCore::Connecting);
    EXPECT_EQ(server("a")->state, ServerCore::Idle);
    EXPECT_TRUE(server("b")->selected);
    EXPECT_EQ(pageLine(), "Connecting to “Beta”");
    EXPECT_FALSE(settingsButton.isHidden());
}

TEST_F(ServerManagerTest, TheSidebarHidesAndShowsAndRemembersIt) {
    // Stored before start(), so the window is built with its sidebar already hidden.
    defaults.setObject(true, "Sourcelist-Hidden");
    start();
    QWidget* content = controller->view();
    content->resize(900, 600);
    content->show();
    QWidget* pages = controller->statNavigation()->view();
    EXPECT_FALSE(controller->sourceListVisible());
    EXPECT_EQ(pages->geometry(), QRect(0, 0, 900, 600));

    controller->toggleSourceList();
    EXPECT_TRUE(controller->sourceListVisible());
    EXPECT_FALSE(defaults.boolForKey("Sourcelist-Hidden"));
    // The sidebar takes 250 of the 900 points and leaves 650 for the pages.
    EXPECT_EQ(pages->geometry(), QRect(250, 0, 650, 600));
    EXPECT_EQ(controller->sidebar()->geometry(), QRect(0, 0, 250, 600));
    // The sidebar keeps its width and the pages take the rest: 1000 - 250 = 750.
    content->resize(1000, 700);
    EXPECT_EQ(pages->geometry(), QRect(250, 0, 750, 700));
}

TEST_F(ServerManagerTest, RowsThatStayAreNotTakenOutOfTheListWhenOthersComeAndGo) {
    start();
    ServerListCell* beta = server("b")->sourceListItem();
    // Watching begins once the list is built, so the row's first insertion is not counted.
    ParentChanges parentChanges(beta);
    BonjourService service;
    service.name = "found";
    service.txtRecord.insert("name", "Found");
    manager->addBonjourServerWithService(service);
    // Beta moves up from the second row to the first, and the found server follows at y = 1 * 32.
    // Both must happen by moving the rows, without rebuilding the list.
    manager->removeServerWithUUID("a");
    EXPECT_EQ(parentChanges.count, 0);
    const QList<ServerListCell*> rows = controller->serverList()->items();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], beta);
    EXPECT_EQ(beta->parentWidget(), controller->serverList());
    EXPECT_EQ(rows[1]->geometry(), QRect(0, 32, controller->serverList()->width(), 32));
    EXPECT_EQ(controller->serverList()->height(), 64);
}

class EmptyServerManagerTest : public ServerManagerTest {
protected:
    // An explicit empty list replaces the default argument, so no records are made.
    EmptyServerManagerTest() : ServerManagerTest(QVariantList{}) {}
};

TEST_F(EmptyServerManagerTest, AnEmptyListInvitesAndDisablesTheMenus) {
    start();
    manager->restoreActiveServers();
    manager->restoreConnectionStates();
    EXPECT_FALSE(controller->welcomeView()->line1()->isHidden());
    EXPECT_FALSE(editItem.isEnabled());
    EXPECT_TRUE(settingsButton.isHidden());
    // The height is the number of rows times 32, so an empty list takes no space.
    EXPECT_EQ(controller->serverList()->height(), 0);
}
