/*
 * Runs the application delegate inside the test process and drives it as a user would. The
 * constructor fills the settings and the cloud folder, marks where the log ends, and only then
 * launches, so that the program finds its servers at startup. Afterwards the tests reach servers
 * and pages through the delegate, send mouse and key events to widgets, and wait for log text
 * counted from that mark.
 */
#include "RunningProgram.h"

#include "TestSupport.h"
#include "connection/ServerRecord.h"
#include "connection/VNKDeviceLogger.h"
#include "kit/ZADWindow.h"
#include "panels/Server.h"
#include "shell/OrvixViewController.h"
#include "shell/ServerManager.h"
#include "shell/VKNavigationController.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The environment gets addresses, not copies, so the three services must outlive the delegate that
// is built from it.
AppEnvironment testEnvironment(UserDefaults& defaults, CloudDatabase& cloud,
                               NotificationCenter& notifications) {
    AppEnvironment environment;
    environment.defaults = &defaults;
    environment.cloudDatabase = &cloud;
    environment.notifications = &notifications;
    // A dropped agent is tried again at once; every other step keeps the program's own limits, which a
    // busy machine must not run into.
    environment.timings.reconnectWait = std::chrono::milliseconds(100);
    return environment;
}

QString logText() {
    return VNKDeviceLogger::sharedLogger().textView()->toPlainText();
}

} // namespace

RunningProgram::RunningProgram(const QString& profile, const QVariantList& servers,
                               const QList<CloudRecord>& cloud)
    : m_folder(TestSupport::freshFolder(profile))
    , m_defaults(m_folder + "/defaults.json")
    , m_cloudFolder(m_folder + "/cloud")
    , m_cloud(m_cloudFolder, std::chrono::milliseconds(20), &ServerRecord::summary) {
    m_defaults.setObject(servers, "servers");
    for (const CloudRecord& record : cloud)
        m_cloud.saveRecord(record, nullptr);
    // The logger is shared by the whole process and may still hold lines from an earlier program.
    // Taking the length before the launch lets log() cut those off and keep what startup writes.
    m_logStart = logText().size();
    AppDelegate::initialize(m_defaults, true);
    m_delegate = std::make_unique<AppDelegate>(testEnvironment(m_defaults, m_cloud, m_notifications));
    m_delegate->applicationWillFinishLaunching();
    m_delegate->applicationDidFinishLaunching();
}

// Members are destroyed in reverse order of declaration. The delegate is declared last, so it goes
// first, while the settings, cloud database and notification centre it was given still exist.
RunningProgram::~RunningProgram() = default;

QVariantMap RunningProgram::serverRecord(const QString& uuid, const QString& name, quint16 port) {
    return {{"uuid", uuid},           {"name", name},
            {"address", "127.0.0.1"}, {"port", QString::number(port)},
            {"lastupdate", "1.0"},    {"ssl_bypass", false}};
}

ServerManager& RunningProgram::manager() {
    return *m_delegate->viewController()->serverManager();
}

Server* RunningProgram::server(const QString& uuid) {
    return dynamic_cast<Server*>(manager().serverWithUUID(uuid));
}

QString RunningProgram::log() const {
    return logText().mid(m_logStart);
}

bool RunningProgram::waitForLog(const QString& line, int timeoutMs) const {
    // Searches everything since the start, so a line written before the call counts at once; this
    // cannot wait for a second copy of a line.
    return TestSupport::waitUntil([&] { return log().contains(line); }, timeoutMs);
}

VKViewController* RunningProgram::shownPage() {
    const QList<VKViewController*> pages = m_delegate->viewController()->statNavigation()->viewControllers();
    return pages.isEmpty() ? nullptr : pages.last();
}

void RunningProgram::click(QWidget* view) {
    clickAt(view, QRectF(view->rect()).center());
}

void RunningProgram::clickAt(QWidget* view, const QPointF& point) {
    const QPointF global = view->mapToGlobal(point);
    QMouseEvent press(QEvent::MouseButtonPress, point, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    // Qt's last button argument is the state after the event: left is down after the press,
    // nothing after the release.
    QMouseEvent release(QEvent::MouseButtonRelease, point, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(view, &release);
}

void RunningProgram::press(QWidget* window, int key, Qt::KeyboardModifiers modifiers) {
    window->activateWindow();
    // A failed ASSERT leaves only this function; the calling test runs on, marked as failed.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus && focus->window() == window ? focus : window, Qt::Key(key), modifiers);
}

void RunningProgram::picture(const QString& name) {
    const QString path = TestSupport::picturePath("end-to-end/" + name);
    EXPECT_TRUE(m_delegate->window()->grab().save(path)) << path.toStdString();
}
