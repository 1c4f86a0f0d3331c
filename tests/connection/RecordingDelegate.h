#pragma once

#include "QtPrinting.h"
#include "connection/AsyncSocket.h"
#include "connection/AsyncSocketDelegate.h"

#include <QByteArrayList>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Records every socket callback as a short line ("connect 127.0.0.1", "read 1 12", "partial 4", "wrote 1",
// "secure", "will-disconnect nil", "will-disconnect AsyncSocketErrorDomain 2", "disconnect") and runs an
// optional hook after each, which may do anything a real owner does, even destroy the socket.
class RecordingDelegate : public AsyncSocketDelegate {
public:
    QStringList events;
    QByteArrayList reads;
    std::optional<SocketError> error;
    QByteArray unreadAtDisconnect;
    double readExtension = 0;
    std::function<void(const QString& event, AsyncSocket* socket)> hook;
    // Sockets that a listening socket accepted ("accept"), kept unless told otherwise.
    std::vector<std::unique_ptr<AsyncSocket>> accepted;
    bool keepAccepted = true;
    bool allowConnect = true;

    bool saw(const QString& event) const { return events.contains(event); }
    bool sawPrefix(const QString& prefix) const;

    void onSocketWillDisconnectWithError(AsyncSocket* socket,
                                         const std::optional<SocketError>& error) override;
    void onSocketDidDisconnect(AsyncSocket* socket) override;
    void onSocketDidAcceptNewSocket(AsyncSocket* socket, std::unique_ptr<AsyncSocket> newSocket) override;
    bool onSocketWillConnect(AsyncSocket*) override { return allowConnect; }
    void onSocketDidConnectToHost(AsyncSocket* socket, const QString& host, quint16 port) override;
    void onSocketDidReadData(AsyncSocket* socket, const QByteArray& data, qint64 tag) override;
    void onSocketDidReadPartialDataOfLength(AsyncSocket* socket, quint64 length, qint64 tag) override;
    void onSocketDidWriteDataWithTag(AsyncSocket* socket, qint64 tag) override;
    void onSocketDidWritePartialDataOfLength(AsyncSocket* socket, quint64 length, qint64 tag) override;
    double onSocketShouldTimeoutReadWithTag(AsyncSocket* socket, qint64 tag, double elapsed,
                                            quint64 bytesDone) override;
    void onSocketDidSecure(AsyncSocket* socket) override;

private:
    void record(const QString& event, AsyncSocket* socket);
};
