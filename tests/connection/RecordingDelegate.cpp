/*
 * Writes down each call from a socket as a short text, so that a test can compare the order and
 * content of what happened as plain strings. What the text cannot hold, such as the bytes read or
 * the error, is stored before record() is called, so a hook that runs from there finds it in
 * place.
 */
#include "RecordingDelegate.h"

bool RecordingDelegate::sawPrefix(const QString& prefix) const {
    return std::any_of(events.cbegin(), events.cend(),
                       [&](const QString& e) { return e.startsWith(prefix); });
}

void RecordingDelegate::record(const QString& event, AsyncSocket* socket) {
    events.append(event);
    // Runs after the event is listed, so the hook may count or search the events with this one
    // included.
    if (hook)
        hook(event, socket);
}

void RecordingDelegate::onSocketWillDisconnectWithError(AsyncSocket* socket,
                                                        const std::optional<SocketError>& error) {
    this->error = error;
    // Taken during the call, while the socket can still be asked for what it has not delivered.
    unreadAtDisconnect = socket->unreadData();
    record(error ? QString("will-disconnect %1 %2").arg(error->domain).arg(error->code)
                 : "will-disconnect nil",
           socket);
}

void RecordingDelegate::onSocketDidDisconnect(AsyncSocket* socket) {
    record("disconnect", socket);
}

void RecordingDelegate::onSocketDidAcceptNewSocket(AsyncSocket* socket,
                                                   std::unique_ptr<AsyncSocket> newSocket) {
    // A test that does not keep the new socket lets it be destroyed with the call.
    if (keepAccepted)
        accepted.push_back(std::move(newSocket));
    record("accept", socket);
}

void RecordingDelegate::onSocketDidConnectToHost(AsyncSocket* socket, const QString& host, quint16) {
    record("connect " + host, socket);
}

void RecordingDelegate::onSocketDidReadData(AsyncSocket* socket, const QByteArray& data, qint64 tag) {
    reads.append(data);
    // Tag first, then size: 12 bytes read under tag 7 give "read 7 12".
    record(QString("read %1 %2").arg(tag).arg(data.size()), socket);
}

void RecordingDelegate::onSocketDidReadPartialDataOfLength(AsyncSocket* socket, quint64 length, qint64) {
    record(QString("partial %1").arg(length), socket);
}

void RecordingDelegate::onSocketDidWriteDataWithTag(AsyncSocket* socket, qint64 tag) {
    record(QString("wrote %1").arg(tag), socket);
}

void RecordingDelegate::onSocketDidWritePartialDataOfLength(AsyncSocket* socket, quint64 length, qint64) {
    record(QString("partial-write %1").arg(length), socket);
}

double RecordingDelegate::onSocketShouldTimeoutReadWithTag(AsyncSocket* socket, qint64, double, quint64) {
    record("read-timeout", socket);
    // Read after the hook has run, so the hook can still grant an extension. It is used up at
    // once: the next timeout gets 0 unless it is set again.
    const double extension = readExtension;
    readExtension = 0;
    return extension;
}

void RecordingDelegate::onSocketDidSecure(AsyncSocket* socket) {
    record("secure", socket);
}
