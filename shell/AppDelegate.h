#pragma once

#include "connection/OVSXPCConnectionDelegate.h"
#include "kit/NSLabel.h"
#include "kit/VNKButton.h"
#include "kit/ZADWindowDelegate.h"
#include "shell/AppEnvironment.h"
#include "shell/MainInterface.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <memory>

class DistributedNotificationCenter;
class OrvixCloudManager;
struct CloudNotification;
class OrvixViewController;
class ProcessActivity;
class QMenu;
class QMenuBar;
class UserDefaults;
class VKNavigationController;

// The program itself: it registers the fonts and the default settings, translates the menus, and at launch
// sets the computer's idle lock, the log, the main window with its title bar and toolbar, the server list
// and its restored connections, the About box, and the links to other programs and to the local agent.
class AppDelegate : public QObject, public ZADWindowDelegate, public OVSXPCConnectionDelegate {
    Q_OBJECT
public:
    // The distributed notification that is only logged.
    static constexpr const char* socketUpdatedNotification = "ZuvedAvarizSocketUpdated";

    explicit AppDelegate(const AppEnvironment& environment);
    ~AppDelegate() override;

    // Before anything else: the fonts of the resources and the registered defaults.
    static void initialize(UserDefaults& defaults, bool metricSystem);
    static QVariantMap registeredDefaults(bool metricSystem);
    // The About box's version line: "Version: 3.10 (1234)" for "3.1" and 1234.
    static QString aboutVersionText(const QString& shortVersion, qint64 build);
    // Every title of the menu bar, recursively, by the menu table.
    static void processMenu(QMenuBar* menuBar);
    static void processMenu(QMenu* menu);

    void applicationWillFinishLaunching();
    void applicationDidFinishLaunching();

    void windowDidBecomeKey(ZADWindow* window) override;
    void windowDidResignKey(ZADWindow* window) override;
    void xpcConnected() override;
    // A change of the cloud database made elsewhere.
    void didReceiveRemoteNotification(const CloudNotification& notification);
    void statusResponse();

    // Menu actions.
    void log();
    void twitter();
    void homepage();
    void help();
    void about();

    ZADWindow* window() const { return m_interface.window; }
    ZADWindow* aboutWindow() const { return m_interface.aboutWindow; }
    const MainInterface& interface() const { return m_interface; }
    OrvixCloudManager* cloudManager() const { return m_cloudManager.get(); }
    OrvixViewController* viewController() const { return m_viewController.get(); }
    NSLabel* titleLabel() const { return m_titleLabel; }
    VNKButton* toggleButton() const { return m_toggleButton; }
    VNKButton* addButton() const { return m_addButton; }
    VNKButton* backButton() const { return m_backButton; }
    VNKButton* traceButton() const { return m_traceButton; }
    VNKButton* pingButton() const { return m_pingButton; }
    VNKButton* serverSettingsButton() const { return m_serverSettingsButton; }
    bool holdsActivity() const;

private:
    void setUpTitleBar();
    void addBackKeys(VKNavigationController* navigation);
    VNKButton* makeToolbarButton(const QString& image, int x, bool fromRight);
    void connectMenus();
    QList<VNKButton*> toolbarButtons() const;
    // The title bar of the window in front, or of one behind others.
    void showKey(bool key);

    AppEnvironment m_environment;
    MainInterface m_interface;
    std::unique_ptr<ProcessActivity> m_activity;
    std::unique_ptr<OrvixViewController> m_viewController;
    std::unique_ptr<OrvixCloudManager> m_cloudManager;
    std::unique_ptr<DistributedNotificationCenter> m_distributedNotifications;
    QPointer<NSLabel> m_titleLabel;
    QPointer<VNKButton> m_toggleButton;
    QPointer<VNKButton> m_addButton;
    QPointer<VNKButton> m_backButton;
    QPointer<VNKButton> m_traceButton;
    QPointer<VNKButton> m_pingButton;
    QPointer<VNKButton> m_serverSettingsButton;
};
