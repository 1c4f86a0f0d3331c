#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

class OrvixCloudManager;
class ServerManagerCore;

// The user at the server editor: once the server is in the list, its name changed every interval, as the
// editor saves a server, each edit once the one before has reached the server's record file. Notes how long
// each takes to get there.
class CloudEditor : public QObject {
public:
    CloudEditor(QString recordPath, QString uuid, ServerManagerCore& servers, OrvixCloudManager& cloud,
                std::chrono::milliseconds interval = std::chrono::seconds(2));

    void start();
    void stop();
    int edits() const { return int(m_waits.size()) + (m_pending.isEmpty() ? 0 : 1); }
    // The longest time from an edit to its record file holding it, or to the stop for one that never got
    // there; negative when there was none.
    std::chrono::milliseconds longestWait() const;

private:
    void edit();
    void look();

    const QString m_recordPath;
    const QString m_uuid;
    ServerManagerCore& m_servers;
    OrvixCloudManager& m_cloud;
    QTimer m_editing;
    QTimer m_looking;
    QElapsedTimer m_clock;
    // The name of the edit on its way, and when it was made.
    QString m_pending;
    qint64 m_editedAt = 0;
    QList<qint64> m_waits;
};
