#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

class ServerManagerCore;

// A sync tool at work in the cloud folder: a new "Server" record every interval, each written in place as
// such tools write. Notes when the server of each record reaches the program's list.
class CloudWriter : public QObject {
public:
    CloudWriter(const QString& folder, const ServerManagerCore& servers,
                std::chrono::milliseconds interval = std::chrono::milliseconds(200));

    void start();
    void stop();
    int written() const { return int(m_writtenAt.size()); }
    int merged() const { return m_merged; }
    // The longest time from a record's writing to its server in the list, or to the stop for those that
    // never came; negative when nothing was written.
    std::chrono::milliseconds longestWait() const;

private:
    void write();
    void look();

    QString m_folder;
    const ServerManagerCore& m_servers;
    QTimer m_writing;
    QTimer m_looking;
    QElapsedTimer m_clock;
    // Times from the start, by record in order; a record's wait once it came.
    QList<qint64> m_writtenAt;
    QList<qint64> m_waits;
    int m_merged = 0;
};
