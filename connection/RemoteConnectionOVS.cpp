#include "connection/RemoteConnectionOVS.h"

#include "connection/DeviceLog.h"
#include "connection/ServerCore.h"

#include <QDateTime>

bool RemoteConnectionOVS::mayFetch() {
    if (!isConnected()) {
        VNKConsoleLog("trying to fetch while not connected");
        stopTimers();
        return false;
    }
    if (m_server->connectionStatus <= 6) {
        VNKConsoleLog("Not authorized");
        return false;
    }
    return true;
}

void RemoteConnectionOVS::fetch() {
    // Collectors that fall due while a fetch waits ride along with it.
    if (mayFetch() && !hasQueuedCollectorFetch())
        enqueue(RemoteConnectionQueueItem::collectorFetchItem());
}

void RemoteConnectionOVS::fetchHistory() {
    if (mayFetch())
        enqueue(RemoteConnectionQueueItem::collectorFetchItem());
}

QByteArray RemoteConnectionOVS::fetchData() {
    XmlElement root("ovk");
    root.addAttribute("type", "103");
    const qint64 protocol = m_server->serverProtocolVersion;
    if (m_server->connectionStatus == 10) {
        const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
        for (const auto& [type, collector] : m_server->statCollectors()) {
            if (!collector->needsUpdate)
                continue;
            collector->nextUpdate = now + collector->updateFrequencyForVersion(protocol);
            collector->needsUpdate = false;
            if (m_server->isCollectorDisabled(collector.get()))
                continue;
            for (XmlElement& node : collector->xmlRequestFromAttributes({protocol, collector->selected}))
                root.addChild(std::move(node));
        }
    } else {
        for (const CollectorClass& collectorClass : availableCollectors()) {
            for (XmlElement& node : collectorClass.xmlRequestWithProtocol(protocol))
                root.addChild(std::move(node));
        }
    }
    root.writeDocument(m_fetchDocument);
    return m_fetchDocument;
}

const std::vector<CollectorClass>& RemoteConnectionOVS::availableCollectors() const {
    return CollectorRegistry::standard().classes();
}

void RemoteConnectionOVS::onSocketDidReadPartialDataOfLength(AsyncSocket*, quint64 length, qint64) {
    if (m_queue.empty() || !m_server)
        return;
    RemoteConnectionQueueItem& item = m_queue.front();
    item.responseProgress += qint64(std::min(length, quint64(RemoteConnection::replyLimit)));
    if (m_server->connectionStatus != 8 || item.responseLength <= 0)
        return;
    // The header's bytes are counted too, so the total passes the body's length at the end.
    m_server->readPercentage(std::min(1.0, double(item.responseProgress) / double(item.responseLength)));
}
