/*
 * Runs the agent's sockets around one shared AgentCore. Two listeners, IPv4 and IPv6, use the same
 * port and hand each accepted descriptor to a new AgentConnection, whose requests are recorded and
 * signalled here. A request can also be answered directly, without a socket.
 */
#include "simulator/SimulatedAgent.h"

#include "simulator/AgentConnection.h"
#include "simulator/AgentListener.h"
#include "simulator/AgentSession.h"
#include "simulator/SelfSignedCertificate.h"

namespace {

// An identity is made only for TLS, and both halves are replaced when either is missing, since a
// key must match its certificate.
AgentOptions withIdentity(AgentOptions options) {
    if (options.tls && (options.certificate.isNull() || options.key.isNull())) {
        const SelfSignedCertificate identity = SelfSignedCertificate::make(options.name);
        options.certificate = identity.certificate;
        options.key = identity.key;
    }
    return options;
}

} // namespace

SimulatedAgent::SimulatedAgent(AgentOptions options, QObject* parent)
    : QObject(parent)
    , m_core(withIdentity(std::move(options))) {}

SimulatedAgent::~SimulatedAgent() = default;

bool SimulatedAgent::start(quint16 port) {
    // A free port on 127.0.0.1 may be taken on ::1; then try another.
    const int attempts = port == 0 ? 20 : 1;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (listen(port))
            return true;
    }
    return false;
}

// Starts from a clean state, so listening again closes earlier connections. IPv6 follows on the
// port that IPv4 was given, which matters when port is 0.
bool SimulatedAgent::listen(quint16 port) {
    stop();
    const bool network = m_core.options().listensOnNetwork;
    m_ipv4 = std::make_unique<AgentListener>();
    if (!m_ipv4->listen(network ? QHostAddress::AnyIPv4 : QHostAddress::LocalHost, port)) {
        m_ipv4.reset();
        return false;
    }
    connect(m_ipv4.get(), &AgentListener::accepted, this, &SimulatedAgent::accept);
    m_ipv6 = std::make_unique<AgentListener>();
    if (m_ipv6->listen(network ? QHostAddress::AnyIPv6 : QHostAddress::LocalHostIPv6, m_ipv4->serverPort())) {
        connect(m_ipv6.get(), &AgentListener::accepted, this, &SimulatedAgent::accept);
        return true;
    }
    // Only a port in use counts as failure; after another error, such as a machine without IPv6,
    // the agent goes on with IPv4 alone.
    const bool taken = m_ipv6->serverError() == QAbstractSocket::AddressInUseError;
    m_ipv6.reset();
    if (taken)
        m_ipv4.reset();
    return !taken;
}

void SimulatedAgent::stop() {
    m_ipv4.reset();
    m_ipv6.reset();
    qDeleteAll(findChildren<AgentConnection*>(Qt::FindDirectChildrenOnly));
}

quint16 SimulatedAgent::port() const {
    return m_ipv4 ? m_ipv4->serverPort() : 0;
}

void SimulatedAgent::accept(qintptr descriptor) {
    auto* connection = new AgentConnection(m_core, descriptor, this);
    connect(connection, &AgentConnection::requestReceived, this, [this](const QByteArray& document) {
        // Recorded before the signal, so a slot already finds the document in requests().
        m_requests.append(document);
        emit requestReceived(document);
    });
}

QByteArray SimulatedAgent::reply(const QByteArray& requestDocument) {
    const std::optional<RequestDocument> request = RequestDocument::parse(requestDocument);
    if (!request)
        return {};
    AgentSession session(m_core, true);
    return session.answer(*request).bytes;
}
