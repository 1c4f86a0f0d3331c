/*
 * Manages the content of the main window: a sidebar with the server list, and beside it a
 * navigation stack that the server manager also works with. The constructor builds the views,
 * gives the manager its pointers to them and only then loads the servers. The welcome and
 * connecting pages each replace the whole stack when shown. The editor, the settings and the
 * network tools are made at first use, and the overlays are prepared, filled in where needed and
 * then presented.
 */
#include "shell/OrvixViewController.h"

#include "connection/OrvixCloudManager.h"
#include "connection/ServerCore.h"
#include "kit/Autoresizing.h"
#include "kit/NSViewColored.h"
#include "kit/ViewAnimation.h"
#include "nettools/VNKPing.h"
#include "nettools/VNKTrace.h"
#include "panels/Server.h"
#include "panels/StatInterfaceScrollView.h"
#include "platform/NotificationCenter.h"
#include "platform/Translations.h"
#include "platform/UserDefaults.h"
#include "shell/AppEnvironment.h"
#include "shell/ConnectingErrorViewController.h"
#include "shell/OverlayFade.h"
#include "shell/ServerEditor.h"
#include "shell/ServerList.h"
#include "shell/ServerManager.h"
#include "shell/SettingsController.h"
#include "shell/VKNavigationController.h"
#include "shell/WelcomeViewController.h"
#include "tools/NetworkUtilities.h"

using namespace Autoresizing;

namespace {

// Stores the hidden state, the inverse of m_sourceListVisible, so both the reading and the writing
// negate it.
const QString sourceListHiddenKey = QStringLiteral("Sourcelist-Hidden");

QColor grey(qreal level) {
    return QColor::fromRgbF(level, level, level);
}

// The format's "%@" filled with the text, which is taken as it is.
QString withObject(const QString& format, const QString& text) {
    QString filled = format;
    // Only the first placeholder is replaced: “Delete “%@”?” with the name lab gives “Delete
    // “lab”?”. A name that itself contains “%@” is not filled again, and a format without the
    // placeholder comes back unchanged.
    const qsizetype at = filled.indexOf(QStringLiteral("%@"));
    return at < 0 ? filled : filled.replace(at, 2, text);
}

} // namespace

// The defaults must not be null, since they are dereferenced at once. The notification centre may
// be, and then the default one serves.
OrvixViewController::OrvixViewController(const AppEnvironment& environment)
    : m_defaults(*environment.defaults)
    , m_notifications(environment.notifications ? *environment.notifications
                                                : NotificationCenter::defaultCenter()) {
    auto* view = new NSViewColored;
    // Only a starting size. The frames below are computed from it, and their resizing flags let
    // them follow the view to its real size.
    view->setGeometry(0, 0, 500, 500);
    view->setBackgroundColor(grey(0.121));
    view->setInsets(QMarginsF(0, 64, 0, 0));
    setView(view);

    m_statNavigation = std::make_unique<VKNavigationController>(this);
    m_welcomeView = std::make_unique<WelcomeViewController>(QStringLiteral("Welcome"));
    m_connectingErrorView =
        std::make_unique<ConnectingErrorViewController>(QStringLiteral("ConnectingError"));
    m_welcomeView->setTitle(translatedString(QStringLiteral("Orvix")));
    m_connectingErrorView->setTitle(translatedString(QStringLiteral("Orvix")));

    m_statNavigation->view()->setParent(view);
    m_sidebar = new NSViewColored(view);
    m_sidebar->setBackgroundColor(grey(0.09));
    m_sidebar->setInsets(QMarginsF(0, 64, 0, 0));
    // Needs the stack's view and the sidebar to exist, and must come before the scroll view is
    // framed, which copies the sidebar's rectangle.
    placeSidebar(!m_defaults.boolForKey(sourceListHiddenKey));
    m_sidebarScroll = new StatInterfaceScrollView(m_sidebar);
    // The sidebar's own colour shows through.
    m_sidebarScroll->setAutoFillBackground(false);
    // The viewport is a widget with a fill of its own, so clearing the flag on the scroll view
    // alone would still cover the sidebar.
    m_sidebarScroll->viewport()->setAutoFillBackground(false);
    setFrame(m_sidebarScroll, m_sidebar->rect(), WidthSizable | HeightSizable);
    m_serverList = new ServerList;
    m_serverList->resize(sidebarWidth, 300);
    m_sidebarScroll->setWidget(m_serverList);
    m_sidebar->show();

    m_serverManager = std::make_unique<ServerManager>(environment);
    m_serverManager->viewController = this;
    m_serverManager->serverNavigation = m_statNavigation.get();
    m_serverManager->serverList = m_serverList;
    m_connectingErrorView->serverWithUUID = [manager = m_serverManager.get()](const QString& uuid) {
        return manager->serverWithUUID(uuid);
    };
    // Loading waits until the manager has its controller, stack and list, and the connecting page
    // its lookup, so that whatever it sets off finds them in place.
    m_serverManager->loadServers();
    m_serverManager->serversUpdated();
}

OrvixViewController::~OrvixViewController() {
    // The overlays and the servers' pages and rows go before the views that hold them.
    m_settingsController.reset();
    // The editor was made with a reference to the manager, so it goes first.
    m_serverEditor.reset();
    m_serverManager.reset();
}

// Does nothing while a server is selected, so that server's pages stay. Otherwise the welcome page
// becomes the whole stack, and its two lines show only when there are no connections at all: with
// three servers and none selected, the page appears without them.
void OrvixViewController::updateWelcomeState() {
    if (m_serverManager->selectedServer())
        return;
    const bool invite = m_serverManager->connections().empty();
    if (m_welcomeView->line1())
        m_welcomeView->line1()->setVisible(invite);
    if (m_welcomeView->line2())
        m_welcomeView->line2()->setVisible(invite);
    m_statNavigation->removeAllViewControllers();
    m_statNavigation->pushViewController(m_welcomeView.get(), 0);
}

void OrvixViewController::showConnecting(ServerCore* server) {
    showConnectingPage(server, ConnectingPage::Connecting);
}

void OrvixViewController::showReconnecting(ServerCore* server) {
    showConnectingPage(server, ConnectingPage::Reconnecting);
}

void OrvixViewController::showConnectionError(ServerCore* server) {
    showConnectingPage(server, ConnectingPage::Error);
}

// One page object serves all three states, so whatever differs between them is set again at each
// call. The uuid and the kind have to be stored before updateConnectingSentence runs, because it
// reads both.
void OrvixViewController::showConnectingPage(ServerCore* server, ConnectingPage kind) {
    ConnectingErrorViewController* page = m_connectingErrorView.get();
    const bool error = kind == ConnectingPage::Error;
    AnimatedImageView* dish = page->animationImageView();
    if (error && dish) {
        // Stopped first, so that the animation cannot replace the still frame. With no frames,
        // value(0) yields an empty image instead of failing.
        dish->stopAnimating();
        // The dish stays, still and dimmed, over the sentence.
        dish->setImage(dish->animationImages().value(0));
        ViewAnimation::setAlpha(dish, 0.35);
        dish->show();
    }
    page->uuid = server->uuid();
    m_connectingPage = kind;
    if (page->button())
        page->button()->setTitle(
            translatedString(error ? QStringLiteral("Retry") : QStringLiteral("Cancel")));
    updateConnectingSentence();
    if (page->button())
        page->button()->setTapaction(
            error ? VNKTargetItem::itemWithTarget(page, &ConnectingErrorViewController::retry)
                  : VNKTargetItem::itemWithTarget(page, &ConnectingErrorViewController::cancel));
    m_statNavigation->removeAllViewControllers();
    m_statNavigation->pushViewController(page, 0);
    // Starting comes after the push. If the removal above set off the page's delayed stop, that
    // stop finds the view with a parent again and leaves the dish turning. The full alpha undoes
    // the dimming of an earlier error.
    if (!error && dish) {
        ViewAnimation::setAlpha(dish, 1.0);
        dish->startAnimating();
    }
}

// Works from the stored uuid and kind alone, so it can be called again to pick up a changed name.
// When the server is not found, the old sentence stays.
void OrvixViewController::updateConnectingSentence() {
    // The kind is used as the index, so the sentences must keep the order of ConnectingPage.
    static const char* const formats[] = {"Connecting to “%@”", "Reconnecting to “%@”",
                                          "Unable to connect to “%@”"};
    ConnectingErrorViewController* page = m_connectingErrorView.get();
    const ServerCore* server = m_serverManager->serverWithUUID(page->uuid);
    if (page->line1() && server)
        page->line1()->setText(withObject(translatedString(formats[int(m_connectingPage)]), server->name()));
}

void OrvixViewController::toggleSourceList() {
    m_sourceListVisible = !m_sourceListVisible;
    m_defaults.setObject(!m_sourceListVisible, sourceListHiddenKey);
    placeSidebar(m_sourceListVisible);
}

// A hidden sidebar keeps its size and is moved left by its full width, out of the view. If the
// sidebar were 240 wide in a content of 1000, the pages would run from 240 with a width of 760, or
// over all 1000 with it hidden.
void OrvixViewController::placeSidebar(bool visible) {
    QWidget* content = view();
    NSViewColored* pages = m_statNavigation->view();
    const int height = content->height();
    if (visible) {
        setFrame(m_sidebar, QRect(0, 0, sidebarWidth, height), HeightSizable);
        setFrame(pages, QRect(sidebarWidth, 0, content->width() - sidebarWidth, height),
                 WidthSizable | HeightSizable | FlexibleRightMargin);
    } else {
        setFrame(m_sidebar, QRect(-sidebarWidth, 0, sidebarWidth, height), HeightSizable);
        setFrame(pages, content->rect(), WidthSizable | HeightSizable | FlexibleRightMargin);
    }
    // Set here as well as in the toggle, because the constructor calls this with the stored
    // setting alone.
    m_sourceListVisible = visible;
}

void OrvixViewController::ping() {
    showNetworkTools(&NetworkUtilities::ping);
}

void OrvixViewController::trace() {
    showNetworkTools(&NetworkUtilities::trace);
}

// Ping and trace share one object, and the member pointer picks its page. Raising and activating
// also bring forward a window that is already open behind others.
void OrvixViewController::showNetworkTools(void (NetworkUtilities::*page)()) {
    if (!m_networkUtilities)
        m_networkUtilities =
            std::make_unique<NetworkUtilities>(VNKPing::sharedPing(), VNKTrace::sharedTrace(), m_defaults);
    (m_networkUtilities.get()->*page)();
    ZADWindow* window = m_networkUtilities->window();
    window->show();
    window->raise();
    window->activateWindow();
}

// Overlays

ServerEditor& OrvixViewController::sharedServerEditor() {
    if (!m_serverEditor) {
        m_serverEditor = std::make_unique<ServerEditor>(*m_serverManager);
        // The cloud manager may have been set before the editor existed, so the stored pointer is
        // passed on here.
        m_serverEditor->setCloudManager(m_cloudManager);
    }
    return *m_serverEditor;
}

SettingsController& OrvixViewController::sharedSettingsController() {
    if (!m_settingsController)
        m_settingsController = std::make_unique<SettingsController>(m_defaults, m_notifications);
    return *m_settingsController;
}

// Covers the other order, an editor that already exists; otherwise the pointer waits for
// sharedServerEditor.
void OrvixViewController::setCloudManager(OrvixCloudManager* cloud) {
    m_cloudManager = cloud;
    if (m_serverEditor)
        m_serverEditor->setCloudManager(cloud);
}

void OrvixViewController::addServer() {
    ServerEditor& editor = sharedServerEditor();
    // A form already open for a new server is left alone, so choosing the action twice does not
    // set it up again. One open for an existing server has a server and is switched to the new
    // one.
    if (OverlayFade::isShown(editor.view()) && !editor.server())
        return;
    showEditorOverlay(Overlay::Form, nullptr);
}

void OrvixViewController::editServer(Server* server) {
    showEditorOverlay(Overlay::Form, server);
}

void OrvixViewController::requestServerDeletion(Server* server) {
    showEditorOverlay(Overlay::DeleteConfirmation, server);
}

void OrvixViewController::serverSettings() {
    // The settings are those of a server: with none selected there is nothing to show.
    if (Server* server = m_serverManager->selectedServer())
        showEditorOverlay(Overlay::DisplaySettings, server);
}

// A null server means a new one in the form. The server is set before the overlay's own
// preparation, so that this step finds the right one.
void OrvixViewController::showEditorOverlay(Overlay kind, Server* server) {
    ServerEditor& editor = sharedServerEditor();
    QWidget* overlay = kind == Overlay::Form                 ? static_cast<QWidget*>(editor.view())
                       : kind == Overlay::DeleteConfirmation ? editor.deleteView()
                                                             : editor.serverSettingsView();
    OverlayFade::prepare(overlay);
    editor.setServer(server);
    if (kind == Overlay::Form)
        editor.willShow();
    else if (kind == Overlay::DisplaySettings)
        editor.willShowServerSettings();
    else
        // The one text shown untranslated.
        editor.deleteField()->setText(
            withObject(QStringLiteral("Delete “%@”?"), server ? server->name() : QString()));
    // Gives 10 ms for the deletion question and for editing an existing server, and 0 for a new
    // server or the display settings.
    const bool delayed = kind == Overlay::DeleteConfirmation || (kind == Overlay::Form && server);
    OverlayFade::present(overlay, view(), std::chrono::milliseconds(delayed ? 10 : 0));
    if (kind == Overlay::Form)
        editor.nameField()->setFocus();
}

void OrvixViewController::settings() {
    // Takes the same two steps as the editor's overlays, but there is no server to set in between.
    QWidget* overlay = sharedSettingsController().view();
    OverlayFade::prepare(overlay);
    OverlayFade::present(overlay, view());
}
