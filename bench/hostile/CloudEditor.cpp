/*
 * Two timers run one edit at a time: edit() gives the server a new name and holds it in m_pending,
 * and look() polls the record file every 20 ms until that name is in it, then moves the wait to
 * m_waits. start() comes before the rest, as every time is read from m_clock.
 */
#include "CloudEditor.h"

#include "connection/OrvixCloudManager.h"
#include "connection/ServerManagerCore.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>

CloudEditor::CloudEditor(QString recordPath, QString uuid, ServerManagerCore& servers,
                         OrvixCloudManager& cloud, std::chrono::milliseconds interval)
    : m_recordPath(std::move(recordPath))
    , m_uuid(std::move(uuid))
    , m_servers(servers)
    , m_cloud(cloud) {
    m_editing.setInterval(interval);
    m_looking.setInterval(std::chrono::milliseconds(20));
    QObject::connect(&m_editing, &QTimer::timeout, this, &CloudEditor::edit);
    QObject::connect(&m_looking, &QTimer::timeout, this, &CloudEditor::look);
}

void CloudEditor::start() {
    m_clock.start();
    m_editing.start();
    m_looking.start();
}

void CloudEditor::stop() {
    m_editing.stop();
    m_looking.stop();
    // Catches an edit that reached the file after the last tick; otherwise it stays pending.
    look();
}

std::chrono::milliseconds CloudEditor::longestWait() const {
    // m_clock runs on after stop(), so a pending edit's wait grows until this is called.
    qint64 longest = m_pending.isEmpty() ? -1 : m_clock.elapsed() - m_editedAt;
    for (const qint64 wait : m_waits)
        longest = std::max(longest, wait);
    return std::chrono::milliseconds(longest);
}

void CloudEditor::edit() {
    if (!m_pending.isEmpty() || !m_servers.serverWithUUID(m_uuid))
        return;
    // The count of finished edits makes each name new, so look() cannot take an earlier edit for
    // this one.
    m_pending = QStringLiteral("Edited server %1").arg(m_waits.size());
    const QVariantMap settings{
        {"uuid", m_uuid},
        {"name", m_pending},
        {"address", "127.0.0.1"},
        {"port", "9"},
        {"ssl_bypass", false},
        {"lastupdate", QString::number(double(QDateTime::currentMSecsSinceEpoch()) / 1000, 'f', 6)}};
    // Taken before both updates, so the time they spend counts as waiting.
    m_editedAt = m_clock.elapsed();
    m_servers.updateServerWithSettings(settings);
    m_cloud.updateServerWithSettings(settings);
}

void CloudEditor::look() {
    if (m_pending.isEmpty())
        return;
    QFile record(m_recordPath);
    if (record.open(QIODevice::ReadOnly) && record.read(8192).contains(m_pending.toUtf8())) {
        m_waits.append(m_clock.elapsed() - m_editedAt);
        m_pending.clear();
    }
}
