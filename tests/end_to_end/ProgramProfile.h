#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A home folder of the program's own, and the built program started in it as its entry point runs it:
// offscreen, in a network of its own, where the update check reaches nothing.
class ProgramProfile {
public:
    // Whether a network of the test's own can be made here.
    static bool ownNetworkPossible();

    QString settingsFolder() const { return m_home.filePath("config/orvix-view"); }
    QString settings() const { return settingsFolder() + "/defaults.json"; }
    QString cloudFolder() const { return m_home.filePath("data/orvix-view/cloud"); }

    // A text setting in the settings file, once the file holds it.
    QString saved(const QString& key) const;

    void start(QProcess& program, QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels) const;
    // Launched once it has saved the client identifier it made; that identifier.
    QString waitForLaunch(const QProcess& program) const;

private:
    QTemporaryDir m_home;
};
