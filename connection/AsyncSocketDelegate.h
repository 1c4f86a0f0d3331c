#pragma once

#include "connection/SocketError.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class AsyncSocket;

// What an AsyncSocket tells its owner, on the event loop. Every callback is optional. A callback may queue
// further work, clear the delegate or destroy the socket.
class AsyncSocketDelegate {
public:
    virtual ~AsyncSocketDelegate() = default;

    // A close caused by an error, a time-out or the peer (no error: a clean end), before anything is torn
    // down; unreadData() still answers here.
    virtual void onSocketWillDisconnectWithError(AsyncSocket* socket,
                                                 const std::optional<SocketError>& error) {
        (void)socket, (void)error;
    }
    // The end of every close of a socket that had started connecting.
    virtual void onSocketDidDisconnect(AsyncSocket* socket) { (void)socket; }
    // A listening socket accepted a connection, which has become a socket of its own with this delegate. The
    // delegate keeps it to use it; one not kept is closed at once.
    virtual void onSocketDidAcceptNewSocket(AsyncSocket* socket, std::unique_ptr<AsyncSocket> newSocket) {
        (void)socket, (void)newSocket;
    }
    // Just before connecting; false cancels with CanceledError.
    virtual bool onSocketWillConnect(AsyncSocket* socket) {
        (void)socket;
        return true;
    }
    virtual void onSocketDidConnectToHost(AsyncSocket* socket, const QString& host, quint16 port) {
        (void)socket, (void)host, (void)port;
    }
    virtual void onSocketDidReadData(AsyncSocket* socket, const QByteArray& data, qint64 tag) {
        (void)socket, (void)data, (void)tag;
    }
    // Bytes that arrived for an unfinished read during one event (not a running total).
    virtual void onSocketDidReadPartialDataOfLength(AsyncSocket* socket, quint64 length, qint64 tag) {
        (void)socket, (void)length, (void)tag;
    }
    virtual void onSocketDidWriteDataWithTag(AsyncSocket* socket, qint64 tag) { (void)socket, (void)tag; }
    virtual void onSocketDidWritePartialDataOfLength(AsyncSocket* socket, quint64 length, qint64 tag) {
        (void)socket, (void)length, (void)tag;
    }
    // Asked when a read or write time-out expires: seconds to add, or 0 to end the connection.
    virtual double onSocketShouldTimeoutReadWithTag(AsyncSocket* socket, qint64 tag, double elapsed,
                                                    quint64 bytesDone) {
        (void)socket, (void)tag, (void)elapsed, (void)bytesDone;
        return 0;
    }
    virtual double onSocketShouldTimeoutWriteWithTag(AsyncSocket* socket, qint64 tag, double elapsed,
                                                     quint64 bytesDone) {
        (void)socket, (void)tag, (void)elapsed, (void)bytesDone;
        return 0;
    }
    virtual void onSocketDidSecure(AsyncSocket* socket) { (void)socket; }
};
