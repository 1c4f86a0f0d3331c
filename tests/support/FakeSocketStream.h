#pragma once

#include "connection/SocketStream.h"

#include <QByteArray>
#include <QList>

#include <optional>

class FakeSocketStream;

// Where a test reaches the fake stream that its socket made; `stream` is null once the socket dropped it.
struct FakeNetwork {
    FakeSocketStream* stream = nullptr;
    SocketStreamFactory factory();
};

// A stream driven by the test: it opens, receives bytes, makes room to write, completes a TLS start, fails
// or ends when told to. Each of those calls delivers its event last, as the socket may destroy the stream.
class FakeSocketStream : public SocketStream {
public:
    explicit FakeSocketStream(FakeNetwork& network);
    ~FakeSocketStream() override;

    void finishOpen();
    void arrive(const QByteArray& bytes);
    void makeWriteRoom(qint64 bytes);
    void finishTls();
    void fail(const StreamError& error);
    void end();

    QString host;
    std::optional<SocketAddress> address;
    std::optional<SocketAddress> bound;
    // Set: the next bind fails so.
    std::optional<StreamError> bindFailure;
    QByteArray incoming;
    QByteArray written;
    QList<qint64> writeSizes;
    qint64 writeRoom = 1 << 30;
    std::optional<TlsSettings> tls;
    bool tlsAvailable = true;

    void setEventHandler(EventHandler handler) override { m_handler = std::move(handler); }
    void openToHost(const QString& host, quint16 port) override;
    void openToAddress(const SocketAddress& address) override;
    bool bindTo(const SocketAddress& address) override;
    bool openOnDescriptor(qintptr) override { return false; }
    bool isOpen() const override { return m_open; }
    Status status() const override;
    bool hasBytesAvailable() const override { return !incoming.isEmpty(); }
    bool canAcceptBytes() const override { return m_open && writeRoom > 0; }
    qint64 read(char* data, qint64 maxLength) override;
    qint64 write(const char* data, qint64 length) override;
    bool startTls(const TlsSettings& settings) override;
    StreamError error() const override { return m_error; }
    SocketAddress peer() const override;
    SocketAddress local() const override;

private:
    FakeNetwork& m_network;
    EventHandler m_handler;
    StreamError m_error;
    quint16 m_port = 0;
    bool m_open = false;
};
