/*
 * Serves one client socket, from optional TLS start to close. Incoming bytes go to the framer, and
 * answerNext takes out one document at a time and schedules its reply. m_busy holds back the next
 * request until finishReply releases it, so replies keep the order of the requests even when they
 * are delayed or written in pieces. The connection deletes itself when the socket disconnects or
 * fails.
 */
#include "simulator/AgentConnection.h"

#include <QSslConfiguration>
#include <QTimer>

AgentConnection::AgentConnection(AgentCore& agent, qintptr descriptor, QObject* parent)
    : QObject(parent)
    , m_agent(agent)
    , m_session(agent)
    , m_socket(new QSslSocket(this)) {
    m_socket->setSocketDescriptor(descriptor);
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(m_socket, &QSslSocket::readyRead, this, &AgentConnection::read);
    connect(m_socket, &QSslSocket::disconnected, this, &QObject::deleteLater);
    // An error on a socket that is still connected is left to the disconnected signal; one that
    // never connected would not send it.
    connect(m_socket, &QSslSocket::errorOccurred, this, [this] {
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            deleteLater();
    });
    if (m_agent.options().tls)
        QTimer::singleShot(m_agent.faults().replyDelay, this, &AgentConnection::startTls);
}

void AgentConnection::startTls() {
    const AgentOptions& options = m_agent.options();
    if (!options.tlsVersion.isEmpty()) {
        // As an old agent: that version only, signed as it signs, which the library's default security
        // level forbids for TLS 1.0 and 1.1.
        const QByteArray version =
            "TLSv" + (options.tlsVersion == u"1.0" ? QByteArray("1") : options.tlsVersion.toLatin1());
        QSslConfiguration configuration = m_socket->sslConfiguration();
        configuration.setProtocol(QSsl::AnyProtocol);
        configuration.setBackendConfigurationOption("MinProtocol", version);
        configuration.setBackendConfigurationOption("MaxProtocol", version);
        configuration.setBackendConfigurationOption("CipherString", "DEFAULT:@SECLEVEL=0");
        m_socket->setSslConfiguration(configuration);
    }
    m_socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    m_socket->setLocalCertificate(options.certificate);
    m_socket->setPrivateKey(options.key);
    m_socket->startServerEncryption();
}

void AgentConnection::read() {
    // Before the handshake starts, what arrives is the client's side of it: leave it to the TLS layer.
    if (m_agent.options().tls && m_socket->mode() == QSslSocket::UnencryptedMode)
        return;
    m_framer.append(m_socket->readAll());
    answerNext();
}

// Documents that arrive while a reply is pending stay in the framer. One whose answer went out
// with the previous reply is still announced and parsed, then skipped by counting m_answeredAhead
// down.
void AgentConnection::answerNext() {
    while (!m_busy) {
        const std::optional<QByteArray> document = m_framer.next();
        if (m_framer.failed()) {
            m_socket->abort();
            return;
        }
        if (!document)
            return;
        emit requestReceived(*document);
        const std::optional<RequestDocument> request = RequestDocument::parse(*document);
        if (!request) {
            m_socket->abort();
            return;
        }
        if (m_answeredAhead > 0) {
            --m_answeredAhead;
            continue;
        }
        m_busy = true;
        QTimer::singleShot(m_agent.faults().replyDelay, this, [this, request] { reply(*request); });
    }
}

void AgentConnection::reply(const RequestDocument& request) {
    AgentReply answer = m_session.answer(request);
    if (m_agent.faults().mergeWithNext && answer.closeAfter < 0) {
        if (const std::optional<AgentReply> ahead = m_session.answerAhead(request)) {
            answer.bytes += ahead->bytes;
            // The cut of the second reply is shifted behind the first: 100 bytes plus 50 with a
            // cut at 20 gives 150 - 50 + 20 = 120.
            answer.closeAfter =
                ahead->closeAfter < 0 ? -1 : answer.bytes.size() - ahead->bytes.size() + ahead->closeAfter;
            ++m_answeredAhead;
        }
    }
    write(answer);
}

// A negative closeAfter sends everything and keeps the connection; otherwise only that many bytes
// go out before the close.
void AgentConnection::write(const AgentReply& reply) {
    if (m_agent.faults().splitIntoBytes) {
        writeByteByByte(reply.bytes, 0, reply.closeAfter);
        return;
    }
    m_socket->write(reply.closeAfter < 0 ? reply.bytes : reply.bytes.left(reply.closeAfter));
    finishReply(reply.closeAfter);
}

// Flushing each byte and waiting an event-loop turn hands the bytes to the system one by one. The
// lambda copies the array because the caller's reply is gone by then.
void AgentConnection::writeByteByByte(const QByteArray& bytes, qsizetype position, qsizetype closeAfter) {
    const qsizetype end = closeAfter < 0 ? bytes.size() : closeAfter;
    if (position >= end) {
        finishReply(closeAfter);
        return;
    }
    m_socket->write(bytes.mid(position, 1));
    m_socket->flush();
    QTimer::singleShot(0, this, [=, this] { writeByteByByte(bytes, position + 1, closeAfter); });
}

void AgentConnection::finishReply(qsizetype closeAfter) {
    if (closeAfter >= 0) {
        // Qt sends what is still buffered before closing. m_busy stays set, so no further request
        // is answered.
        m_socket->disconnectFromHost();
        return;
    }
    m_busy = false;
    answerNext();
}
