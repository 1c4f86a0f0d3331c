/*
 * A timer writes numbered records into the folder while a second one, every 20 ms, asks the server
 * list for the oldest record not yet seen there. The record's number is its index in m_writtenAt
 * and m_waits and gives its uuid, which ties the three together.
 */
#include "CloudWriter.h"

#include "HostileProfiles.h"
#include "connection/ServerManagerCore.h"

#include <QFile>

#include <algorithm>

namespace {

// Eight hex digits, padded with zeros, keep the names in the order of the numbers: 26 gives
// "0000001A-B5A7-...".
QString uuidOf(int index) {
    return QStringLiteral("%1-B5A7-4000-8000-000000000000").arg(index, 8, 16, QChar('0')).toUpper();
}

} // namespace

CloudWriter::CloudWriter(const QString& folder, const ServerManagerCore& servers,
                         std::chrono::milliseconds interval)
    : m_folder(folder)
    , m_servers(servers) {
    m_writing.setInterval(interval);
    m_looking.setInterval(std::chrono::milliseconds(20));
    QObject::connect(&m_writing, &QTimer::timeout, this, &CloudWriter::write);
    QObject::connect(&m_looking, &QTimer::timeout, this, &CloudWriter::look);
}

void CloudWriter::start() {
    m_clock.start();
    m_writing.start();
    m_looking.start();
}

void CloudWriter::stop() {
    m_writing.stop();
    m_looking.stop();
    look();
}

std::chrono::milliseconds CloudWriter::longestWait() const {
    if (m_writtenAt.isEmpty())
        return std::chrono::milliseconds(-1);
    qint64 longest = 0;
    // With 5 records written and 3 merged, records 3 and 4 have no entry in m_waits and count from
    // their writing until now.
    for (qsizetype i = 0; i < m_writtenAt.size(); ++i)
        longest = std::max(longest, i < m_waits.size() ? m_waits[i] : m_clock.elapsed() - m_writtenAt[i]);
    return std::chrono::milliseconds(longest);
}

void CloudWriter::write() {
    const int index = int(m_writtenAt.size());
    QFile record(QStringLiteral("%1/%2.json").arg(m_folder, uuidOf(index)));
    const QByteArray bytes =
        HostileProfiles::serverRecord(QStringLiteral("Arriving server %1").arg(index), uuidOf(index));
    if (!record.open(QIODevice::WriteOnly) || record.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(record.fileName()));
    m_writtenAt.append(m_clock.elapsed());
}

// Stops at the first record whose server is missing, so a later one that is already listed is
// counted only after it.
void CloudWriter::look() {
    // The servers come in the order of their records' names, which is the order of writing.
    while (m_merged < m_writtenAt.size() && m_servers.serverWithUUID(uuidOf(m_merged))) {
        m_waits.append(m_clock.elapsed() - m_writtenAt[m_merged]);
        ++m_merged;
    }
}
