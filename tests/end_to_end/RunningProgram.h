#pragma once

#include "platform/UserDefaults.h"
#include "shell/AppDelegate.h"

#include <QString>
#include <QVariantMap>

#include <memory>

class Server;
class ServerManager;
class VKViewController;

// The whole program in this process, with a profile of its own: its settings in a fresh folder, no buses,
// no update server and no local agent, and connection steps short enough for tests.
class RunningProgram {
public:
    // The servers are written into the profile's settings before the program starts.
    RunningProgram(const QString& profile, const QVariantList& servers);
    ~RunningProgram();

    // A server entered by hand on this computer.
    static QVariantMap serverRecord(const QString& uuid, const QString& name, quint16 port);

    AppDelegate& delegate() { return *m_delegate; }
    ServerManager& manager();
    Server* server(const QString& uuid);
    UserDefaults& defaults() { return m_defaults; }

    // What the log window gained since the program started.
    QString log() const;
    bool waitForLog(const QString& line, int timeoutMs = 10000) const;
    // The page the window shows.
    VKViewController* shownPage();
    // A click on the view, pressed and released at its centre.
    static void click(QWidget* view);

private:
    UserDefaults m_defaults;
    qsizetype m_logStart = 0;
    std::unique_ptr<AppDelegate> m_delegate;
};
