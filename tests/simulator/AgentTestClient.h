#pragma once

#include "TestSupport.h"

#include <QByteArray>
#include <QSslSocket>

#include <functional>
#include <optional>

// A reply as a client of the agent reads it: the header element and, after a "105" header, the body
// (inflated when the header says it is compressed).
struct AgentTestReply {
    QByteArray header;
    QByteArray body;
    bool compressed = false;
};

// A small client of the agent, written from the protocol apart from the viewer's own: it writes requests and
// reads replies up to "</ovk>" and by length, with or without TLS.
class AgentTestClient {
public:
    AgentTestClient();

    bool connectTo(quint16 port, bool tls, const QString& host = QStringLiteral("127.0.0.1"),
                   int timeoutMs = TestSupport::patienceMs);
    void send(const QByteArray& document);
    // A header (up to and including "</ovk>"), or exactly `length` bytes; none when they do not come.
    std::optional<QByteArray> readHeader(int timeoutMs = TestSupport::patienceMs);
    std::optional<QByteArray> readBytes(qsizetype length, int timeoutMs = TestSupport::patienceMs);
    // Sends the request and reads its whole reply.
    std::optional<AgentTestReply> request(const QByteArray& document);

    QSslSocket& socket() { return m_socket; }
    // Bytes received but not read yet.
    const QByteArray& pending() const { return m_buffer; }
    int readyReadCount() const { return m_reads; }

    static std::optional<QByteArray> inflate(const QByteArray& compressed, qsizetype limit = 64 << 20);

private:
    bool fill(const std::function<bool()>& enough, int timeoutMs);

    QSslSocket m_socket;
    QByteArray m_buffer;
    int m_reads = 0;
};
