/*
 * Queues collector fetches, builds the request they send and reports how far the first data set
 * has been read. Both fetch methods pass the same check of connection and status, then queue an
 * item without bytes. Until the status is 10, fetchData answers from a per-thread cache; at 10 it
 * writes the due collectors into two reused buffers.
 */
#include "connection/RemoteConnectionOVS.h"

#include "connection/DeviceLog.h"
#include "connection/ServerCore.h"
#include "platform/ReusedBuffer.h"

#include <QDateTime>

bool RemoteConnectionOVS::mayFetch() {
    if (!isConnected()) {
        VNKConsoleLog("trying to fetch while not connected");
        // A lost connection also ends the timers, whereas a status of 6 or less refuses just this
        // fetch and leaves them running.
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

namespace {

XmlElement fetchRoot() {
    XmlElement root(QStringLiteral("ovk"));
    root.addAttribute(QStringLiteral("type"), QStringLiteral("103"));
    return root;
}

// Every class's first fetch. It depends on the protocol version only, so it is built once for each
// thread rather than at every connect, which a fuzzer does for every input.
const QByteArray& firstDataRequest(const std::vector<CollectorClass>& classes, qint64 protocol) {
    // The cache is keyed by the address of the class list, not its contents, so the list must stay
    // alive and unchanged.
    struct Built {
        const std::vector<CollectorClass>* classes = nullptr;
        qint64 protocol = 0;
        QByteArray document;
    };
    thread_local Built built;
    if (built.classes == &classes && built.protocol == protocol)
        return built.document;
    XmlElement root = fetchRoot();
    for (const CollectorClass& collectorClass : classes) {
        for (XmlElement& node : collectorClass.xmlRequestWithProtocol(protocol))
            root.addChild(std::move(node));
    }
    built = {&classes, protocol, root.toDocument()};
    return built.document;
}

} // namespace

QByteArray RemoteConnectionOVS::fetchData() {
    const qint64 protocol = m_server->serverProtocolVersion;
    if (m_server->connectionStatus != 10)
        return firstDataRequest(availableCollectors(), protocol);
    ReusedBuffer::clear(m_fetchChildren, m_fetchDocument.size());
    const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    for (StatCollector* collector : m_server->statCollectorList()) {
        if (!collector->needsUpdate)
            continue;
        // Rescheduled before the disabled check, so a disabled collector does not stay due. With a
        // frequency of 3, a request built at 1000.0 makes the collector due at 1003.0.
        collector->nextUpdate = now + collector->updateFrequencyForVersion(protocol);
        collector->needsUpdate = false;
        if (!m_server->isCollectorDisabled(collector))
            collector->writeRequest(m_fetchChildren, {protocol, collector->selected});
    }
    XmlElement root = fetchRoot();
    root.setWrittenChildren(m_fetchChildren);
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
    // Bytes are counted at any status but reported at 8 alone, once the header has given a length.
    // For a body of 2000, a count of 500 reports 0.25 and 2100 is held at 1.0.
    if (m_server->connectionStatus != 8 || item.responseLength <= 0)
        return;
    // The header's bytes are counted too, so the total passes the body's length at the end.
    m_server->readPercentage(std::min(1.0, double(item.responseProgress) / double(item.responseLength)));
}
