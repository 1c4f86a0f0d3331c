#pragma once

#include "TestSupport.h"
#include "platform/CloudDatabase.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "shell/AppDelegate.h"

#include <QString>
#include <QVariantMap>

#include <memory>

class Server;
class ServerManager;
class VKViewController;

// The whole program in this process, with a profile of its own: its settings and its cloud folder in a
// fresh folder, no buses, no update server and no local agent, and a dropped agent tried again at once.
class RunningProgram {
public:
    // The servers are written into the profile's settings, and the records into its cloud folder, before the
    // program starts.
    RunningProgram(const QString& profile, const QVariantList& servers, const QList<CloudRecord>& cloud = {});
    ~RunningProgram();

    // A server entered by hand on this computer.
    static QVariantMap serverRecord(const QString& uuid, const QString& name, quint16 port);

    AppDelegate& delegate() { return *m_delegate; }
    ServerManager& manager();
    Server* server(const QString& uuid);
    UserDefaults& defaults() { return m_defaults; }
    // The profile's cloud folder, as another computer that syncs it sees it.
    QString cloudFolder() const { return m_cloudFolder; }

    // What the log window gained since the program started.
    QString log() const;
    bool waitForLog(const QString& line, int timeoutMs = TestSupport::patienceMs) const;
    // The page the window shows.
    VKViewController* shownPage();
    // A click on the view, pressed and released at its centre, or at a point of its own.
    static void click(QWidget* view);
    static void clickAt(QWidget* view, const QPointF& point);
    // A key typed in the window, made the active one first, as the keyboard sends it: shortcuts come first.
    static void press(QWidget* window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // The window as it looks, into pictures/end-to-end of the build tree.
    void picture(const QString& name);

private:
    QString m_folder;
    UserDefaults m_defaults;
    QString m_cloudFolder;
    CloudDatabase m_cloud;
    NotificationCenter m_notifications;
    qsizetype m_logStart = 0;
    std::unique_ptr<AppDelegate> m_delegate;
};
