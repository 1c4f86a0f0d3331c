/*
 * Reads and rewrites a tool's host list in the user defaults on each call, holding no copy of its
 * own.
 */
#include "tools/HostHistory.h"

#include "platform/UserDefaults.h"

HostHistory::HostHistory(UserDefaults& defaults, const QString& key) : m_defaults(defaults), m_key(key) {}

QStringList HostHistory::hosts() const {
    QStringList hosts;
    for (const QVariant& entry : m_defaults.arrayForKey(m_key)) {
        const QString host = entry.typeId() == QMetaType::QString ? entry.toString().trimmed() : QString();
        if (!host.isEmpty() && !hosts.contains(host))
            hosts.append(host);
        if (hosts.size() == maximumCount)
            break;
    }
    return hosts;
}

void HostHistory::add(const QString& host) {
    QStringList hosts = this->hosts();
    // Removed first, a known host keeps a full list at 11; a new one makes it 12, and the oldest
    // is cut.
    hosts.removeAll(host);
    hosts.prepend(host);
    if (hosts.size() > maximumCount)
        hosts.resize(maximumCount);
    m_defaults.setObject(QVariantList(hosts.cbegin(), hosts.cend()), m_key);
}
