/*
 * Assembles the running application and answers the callbacks of its window, agent link, cloud
 * database and menus. The constructor only builds the interface; applicationDidFinishLaunching
 * then does the wiring, and its order matters. The view controller comes first, since the title
 * bar's buttons and the menus act on it, and the title bar comes before connectMenus, which hands
 * one of its buttons to the server manager. Servers are restored once all of that is in place, and
 * the agent link is connected last. The destructor cuts the callbacks before it takes anything
 * down.
 */
#include "shell/AppDelegate.h"

#include "connection/AgentBusConnection.h"
#include "connection/DeviceLog.h"
#include "connection/OVSVersionChecker.h"
#include "connection/OVSXPCConnection.h"
#include "connection/OrvixCloudManager.h"
#include "connection/VNKDeviceLogger.h"
#include "kit/Autoresizing.h"
#include "kit/InterfaceFonts.h"
#include "kit/NSLabel.h"
#include "kit/VNKButton.h"
#include "kit/ViewAnimation.h"
#include "kit/ZADWindow.h"
#include "platform/CFormat.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/ProcessActivity.h"
#include "platform/Translations.h"
#include "platform/UserDefaults.h"
#include "shell/OrvixViewController.h"
#include "shell/ProjectPages.h"
#include "shell/ServerManager.h"
#include "shell/VKNavigationController.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QUrl>
#include <QWidget>

using namespace Autoresizing;

namespace {

// With these, buttonTop comes to 42 - 7 - 28 = 7, so a button has 7 pixels free both above and
// below it.
constexpr int titleBarHeight = 42;
constexpr int buttonWidth = 44;
constexpr int buttonHeight = 28;
// The title bar's views are placed from its bottom edge, as the design measures them.
constexpr int buttonTop = titleBarHeight - 7 - buttonHeight;
constexpr int backButtonX = 165;

// The title bar is dark, so its title is light while the window is the one in front and dim otherwise.
QColor titleColor(bool key) {
    return key ? QColor::fromRgbF(0.80, 0.80, 0.81) : QColor::fromRgbF(0.45, 0.45, 0.46);
}

// Serves for both the modes in use and their defaults in registeredDefaults, so the two start out
// equal.
QVariantMap displayModes() {
    return {{"cpu", 1},     {"memory", 1},   {"load", 1},    {"uptime", 1},
            {"network", 2}, {"activity", 1}, {"sensors", 1}, {"disks", 1}};
}

} // namespace

AppDelegate::AppDelegate(const AppEnvironment& environment)
    : m_environment(environment)
    , m_interface(buildMainInterface()) {}

AppDelegate::~AppDelegate() {
    // Neither the link nor the window may call back into an object being taken apart. The link is
    // not deleted here, so it must not be left with this pointer.
    if (m_environment.agentLink)
        m_environment.agentLink->setDelegate(nullptr);
    if (m_interface.window)
        m_interface.window->setDelegate(nullptr);
    // The servers go before the window that shows them, and their mirror before them.
    m_cloudManager.reset();
    // The controller's view was made a child of the window's content view, and Qt deletes children
    // with their parent, so the controller has to go while the window still stands.
    m_viewController.reset();
    delete m_interface.aboutWindow;
    delete m_interface.window;
}

void AppDelegate::initialize(UserDefaults& defaults, bool metricSystem) {
    InterfaceFonts::shared().registerFontFiles(InterfaceFonts::resourceFontFolder);
    defaults.registerDefaults(registeredDefaults(metricSystem));
}

QVariantMap AppDelegate::registeredDefaults(bool metricSystem) {
    return {{"Temperature Type", metricSystem ? 1 : 0},
            {"iCloud Sync", 1},
            {"Sourcelist-Hidden", false},
            {"Display-Modes", displayModes()},
            {"Display-Modes-Default", displayModes()}};
}

QString AppDelegate::aboutVersionText(const QString& shortVersion, qint64 build) {
    const QString version = cFormat("%.2f (%lli)", shortVersion.toDouble(), static_cast<long long>(build));
    QString format = translatedString(QStringLiteral("Version: %@"));
    return format.replace(QStringLiteral("%@"), version);
}

void AppDelegate::processMenu(QMenuBar* menuBar) {
    for (QAction* action : menuBar->actions()) {
        action->setText(menuString(action->text()));
        if (QMenu* menu = action->menu())
            processMenu(menu);
    }
}

void AppDelegate::processMenu(QMenu* menu) {
    menu->setTitle(menuString(menu->title()));
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        // A submenu's title is also the text of the action that opens it, so the call that
        // translates the title covers this action, and only plain items are set here.
        if (QMenu* submenu = action->menu())
            processMenu(submenu);
        else
            action->setText(menuString(action->text()));
    }
}

// Runs over the whole menu bar; connectMenus later sets the Servers menu's title and its three
// items itself, replacing what they are given here.
void AppDelegate::applicationWillFinishLaunching() {
    processMenu(m_interface.menuBar);
}

void AppDelegate::applicationDidFinishLaunching() {
    // The defaults must be there. The version checker, cloud database, notifications and agent
    // link may each be null and are tested before use.
    UserDefaults& defaults = *m_environment.defaults;
    ServerManagerCore::loadUUID(defaults);
    if (m_environment.versionChecker)
        m_environment.versionChecker->fetch();
    // Kept as a member so that the activity lasts beyond this method, for as long as the delegate
    // does.
    m_activity = std::make_unique<ProcessActivity>(m_environment.systemBus, QStringLiteral("No Sleepy"));
    VNKDeviceLogger& logger = VNKDeviceLogger::sharedLogger();
    logger.setLogToConsole(true);
    // The log window is a companion: closing the main window ends the program all the same.
    logger.window()->setAttribute(Qt::WA_QuitOnClose, false);

    ZADWindow* window = m_interface.window;
    window->setTitleBarHeight(titleBarHeight);
    window->setCenterTrafficLightButtons(true);
    window->setDelegate(this);
    // Has to exist before setUpTitleBar, which takes the buttons' targets and the navigation
    // controller from it.
    m_viewController = std::make_unique<OrvixViewController>(m_environment);
    setUpTitleBar();

    QWidget* content = window->contentView();
    m_viewController->view()->setParent(content);
    // Fills the content view now, and the two flags keep it filled as the window is resized.
    setFrame(m_viewController->view(), content->rect(), WidthSizable | HeightSizable);
    m_viewController->view()->show();

    ServerManager* manager = m_viewController->serverManager();
    if (m_environment.cloudDatabase && m_environment.notifications) {
        // The cloud manager works on the server manager's servers and is handed to the controller
        // before any are restored below, so it is in place when they come back.
        m_cloudManager = std::make_unique<OrvixCloudManager>(*manager, defaults, *m_environment.cloudDatabase,
                                                             *m_environment.notifications);
        m_viewController->setCloudManager(m_cloudManager.get());
        m_cloudManager->checkCredentials();
    }
    // Comes before the servers are restored, so that the manager already has its Edit and Delete
    // items and the settings button by then.
    connectMenus();
    manager->startBonjour();
    manager->restoreActiveServers();
    manager->restoreConnectionStates();
    if (m_environment.cloudDatabase)
        QObject::connect(m_environment.cloudDatabase, &CloudDatabase::notificationReceived, this,
                         &AppDelegate::didReceiveRemoteNotification);

    if (m_interface.aboutVersion)
        m_interface.aboutVersion->setText(
            aboutVersionText(QStringLiteral(ORVIX_VERSION), ORVIX_BUILD_NUMBER));
    window->show();
    window->raise();
    window->activateWindow();
    m_viewController->updateWelcomeState();

    m_distributedNotifications = std::make_unique<DistributedNotificationCenter>(m_environment.sessionBus);
    m_distributedNotifications->addObserver(socketUpdatedNotification, [this] { statusResponse(); });
    if (m_environment.agentLink) {
        // The delegate is set before connecting, so that a link that comes up at once still
        // reaches xpcConnected.
        m_environment.agentLink->setDelegate(this);
        m_environment.agentLink->connect();
    }
}

void AppDelegate::setUpTitleBar() {
    ZADWindow* window = m_interface.window;
    QWidget* bar = window->titleBarView();
    const int width = bar->width();

    // The menus follow the toolbar at the left of the title bar.
    QMenuBar* menuBar = m_interface.menuBar;
    const QSize menuSize = menuBar->sizeHint();
    // The menus start 4 pixels past the back button, at 165 + 44 + 4 = 213, and keep that place
    // even while the button is hidden. The height term centres them in the bar.
    const QRect menuFrame(backButtonX + buttonWidth + 4, (titleBarHeight - menuSize.height()) / 2,
                          menuSize.width(), menuSize.height());
    setFrame(menuBar, menuFrame, FlexibleRightMargin);

    // The title spans the bar between the menus and as much again from the right edge, so that it stays
    // centred and a long one ends in an ellipsis before the menus: the buttons stay above it, and a press
    // on it drags the window.
    const int titleInset = std::max(200, menuFrame.right() + 1 + 8);
    m_titleLabel = new NSLabel(bar);
    m_titleLabel->setFont(fontWithName(QStringLiteral("Helvetica"), 13));
    m_titleLabel->setTextColor(titleColor(true));
    m_titleLabel->setAlignment(TextAlignment::Center);
    m_titleLabel->setText(translatedString(QStringLiteral("Orvix")));
    setFrame(m_titleLabel, QRect(titleInset, titleBarHeight - 12 - 18, width - 2 * titleInset, 18),
             WidthSizable);
    m_titleLabel->lower();
    window->setTrafficLightButtonsLeftMargin(window->trafficLightButtonsLeftMargin() + 2);
    // A restored frame may change the bar's width: the title placed above follows through its
    // WidthSizable flag, and the right-hand buttons made below read the width anew.
    if (!window->setFrameAutosaveName(QStringLiteral("orvix"), *m_environment.defaults))
        window->center();

    // Neighbours are 48 pixels apart, 44 of button and 4 of gap: 69, 117 and 165 from the left
    // edge, 51, 99 and 147 from the right. The trace button so ends 51 - 44 = 7 pixels short of
    // the right edge.
    m_toggleButton = makeToolbarButton(QStringLiteral("sourcelist"), 69, false);
    m_addButton = makeToolbarButton(QStringLiteral("add"), 117, false);
    m_backButton = makeToolbarButton(QStringLiteral("back"), backButtonX, false);
    m_traceButton = makeToolbarButton(QStringLiteral("trace"), 51, true);
    m_pingButton = makeToolbarButton(QStringLiteral("ping"), 99, true);
    m_serverSettingsButton = makeToolbarButton(QStringLiteral("settings"), 147, true);
    m_serverSettingsButton->hide();

    OrvixViewController* controller = m_viewController.get();
    m_toggleButton->setTapaction(
        VNKTargetItem::itemWithTarget(controller, &OrvixViewController::toggleSourceList));
    VKNavigationController* navigation = controller->statNavigation();
    m_backButton->setTapaction(VNKTargetItem::itemWithTarget(navigation, &VKNavigationController::pop));
    m_addButton->setTapaction(VNKTargetItem::itemWithTarget(controller, &OrvixViewController::addServer));
    m_serverSettingsButton->setTapaction(
        VNKTargetItem::itemWithTarget(controller, &OrvixViewController::serverSettings));
    m_traceButton->setTapaction(VNKTargetItem::itemWithTarget(controller, &OrvixViewController::trace));
    m_pingButton->setTapaction(VNKTargetItem::itemWithTarget(controller, &OrvixViewController::ping));

    navigation->setTitleLabel(m_titleLabel);
    navigation->setBackButton(m_backButton);
    // Read back from the button, so it has to be placed by now.
    navigation->setBackButtonOrigin(m_backButton->x());
    addBackKeys(navigation);
}

// The back button's action from the keyboard: the platform's Back keys (Alt+Left), and Backspace, which a
// focused text field keeps for itself.
void AppDelegate::addBackKeys(VKNavigationController* navigation) {
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Back);
    // Some platforms already list one or both of these among their Back keys; the test keeps a key
    // from being entered twice.
    for (const QKeySequence& key : {QKeySequence(Qt::ALT | Qt::Key_Left), QKeySequence(Qt::Key_Backspace)})
        if (!keys.contains(key))
            keys << key;
    // The window owns the shortcut, and Qt's default context lets it act only while that window is
    // the active one.
    auto* shortcut = new QShortcut(m_interface.window);
    shortcut->setKeys(keys);
    QObject::connect(shortcut, &QShortcut::activated, navigation, &VKNavigationController::pop);
}

VNKButton* AppDelegate::makeToolbarButton(const QString& image, int x, bool fromRight) {
    QWidget* bar = m_interface.window->titleBarView();
    auto* button = new VNKButton(bar);
    // Each image name stands for two pictures: "add" looks up toolbar-icon-add and
    // toolbar-icon-add-down.
    const QString name = QStringLiteral("toolbar-icon-") + image;
    button->setImage(KitImage::named(name));
    button->setAlternateImage(KitImage::named(name + QStringLiteral("-down")));
    // From the right, x runs from the bar's right edge to the button's left edge, so it includes
    // the button's width: 51 in a bar of 900 puts the left edge at 849. The flexible margin is the
    // one on the far side, which holds the button to its near edge.
    const int left = fromRight ? bar->width() - x : x;
    setFrame(button, QRect(left, buttonTop, buttonWidth, buttonHeight),
             fromRight ? FlexibleLeftMargin : FlexibleRightMargin);
    button->show();
    return button;
}

void AppDelegate::connectMenus() {
    const MainInterface& menus = m_interface;
    menus.serversMenu->setTitle(translatedString(QStringLiteral("Servers")));
    menus.editServerMenuItem->setText(translatedString(QStringLiteral("Edit Server...")));
    menus.deleteServerMenuItem->setText(translatedString(QStringLiteral("Delete Server...")));
    menus.addServerMenuItem->setText(translatedString(QStringLiteral("Add Server...")));
    OrvixViewController* controller = m_viewController.get();
    ServerManager* manager = controller->serverManager();
    QObject::connect(menus.addServerMenuItem, &QAction::triggered, controller,
                     &OrvixViewController::addServer);
    QObject::connect(menus.settingsItem, &QAction::triggered, controller, &OrvixViewController::settings);
    // Edit and Delete act on the selected server entered by hand; the manager enables them for it.
    QObject::connect(menus.editServerMenuItem, &QAction::triggered, this,
                     [manager] { manager->editMenuTarget(); });
    QObject::connect(menus.deleteServerMenuItem, &QAction::triggered, this,
                     [manager] { manager->deleteMenuTarget(); });
    manager->editServerMenuItem = menus.editServerMenuItem;
    manager->deleteServerMenuItem = menus.deleteServerMenuItem;
    manager->serverSettingsButton = m_serverSettingsButton;

    ZADWindow* window = menus.window;
    QObject::connect(menus.aboutItem, &QAction::triggered, this, &AppDelegate::about);
    QObject::connect(menus.quitItem, &QAction::triggered, qApp, &QCoreApplication::quit);
    // Close acts on whichever window is in front, the log or the About window included, and does
    // nothing when none is active. Minimize and Zoom below act on the main window alone.
    QObject::connect(menus.closeItem, &QAction::triggered, this, [] {
        if (QWidget* front = QApplication::activeWindow())
            front->close();
    });
    QObject::connect(menus.minimizeItem, &QAction::triggered, window, &QWidget::showMinimized);
    QObject::connect(menus.zoomItem, &QAction::triggered, window, &ZADWindow::zoom);
    QObject::connect(menus.logItem, &QAction::triggered, this, &AppDelegate::log);
    QObject::connect(menus.twitterItem, &QAction::triggered, this, &AppDelegate::twitter);
    QObject::connect(menus.homepageItem, &QAction::triggered, this, &AppDelegate::homepage);
    QObject::connect(menus.helpItem, &QAction::triggered, this, &AppDelegate::help);
}

// The back button is listed, right after Add, only while it is not hidden; the settings button is
// listed even when it is. Entries may be null before setUpTitleBar has run, so a caller tests each
// one.
QList<VNKButton*> AppDelegate::toolbarButtons() const {
    QList<VNKButton*> buttons{m_toggleButton, m_addButton, m_traceButton, m_pingButton,
                              m_serverSettingsButton};
    if (m_backButton && !m_backButton->isHidden())
        buttons.insert(2, m_backButton);
    return buttons;
}

void AppDelegate::windowDidBecomeKey(ZADWindow*) {
    showKey(true);
}

void AppDelegate::windowDidResignKey(ZADWindow*) {
    showKey(false);
}

// The window gets its delegate before setUpTitleBar makes the label and the buttons, so a change
// of key window may come while they are still missing.
void AppDelegate::showKey(bool key) {
    if (m_titleLabel)
        m_titleLabel->setTextColor(titleColor(key));
    for (VNKButton* button : toolbarButtons())
        if (button)
            ViewAnimation::setAlpha(button, key ? 1.0 : 0.5);
}

void AppDelegate::xpcConnected() {
    AgentBusConnection* connection =
        m_environment.agentLink ? m_environment.agentLink->connection() : nullptr;
    if (!connection)
        return;
    // The reply handler captures nothing, so it does not depend on this object still being there
    // when the answer comes.
    connection->remoteObjectProxy()->version([](const QString& first, const QString& second) {
        VNKConsoleLog(first + QLatin1Char(' ') + second);
    });
}

void AppDelegate::didReceiveRemoteNotification(const CloudNotification& notification) {
    // The database is connected even when there is no notification source and so no cloud manager;
    // what it reports is then dropped. Nothing here waits for the processing to finish, hence the
    // empty completion.
    if (m_cloudManager)
        m_cloudManager->processNotification(notification, [] {});
}

void AppDelegate::statusResponse() {
    VNKConsoleLog(QStringLiteral("got status response"));
}

// A log already open keeps its place and is only brought forward. For a closed one, half its size
// is taken off the main window's centre: with that at (700, 500), a log of 600 by 400 goes to
// (401, 301), as the centre of its rect is (299, 199).
void AppDelegate::log() {
    QWidget* window = VNKDeviceLogger::sharedLogger().window();
    // A log that opens comes up over the main window, not wherever the screen begins.
    if (!window->isVisible())
        window->move(m_interface.window->geometry().center() - window->rect().center());
    window->show();
    window->raise();
    window->activateWindow();
}

void AppDelegate::twitter() {
    QDesktopServices::openUrl(ProjectPages::social());
}

void AppDelegate::homepage() {
    QDesktopServices::openUrl(ProjectPages::home());
}

void AppDelegate::help() {
    QDesktopServices::openUrl(ProjectPages::help());
}

// Centred anew at each call, even when already open, on the screen that the main window is on and
// within the area that panels leave free.
void AppDelegate::about() {
    ZADWindow* about = m_interface.aboutWindow;
    const QRect screen = m_interface.window->screen()->availableGeometry();
    about->move(screen.center() - about->rect().center());
    about->show();
    about->raise();
    about->activateWindow();
}

// False until applicationDidFinishLaunching has made the activity, and after that whatever the
// activity itself reports.
bool AppDelegate::holdsActivity() const {
    return m_activity && m_activity->isHeld();
}
