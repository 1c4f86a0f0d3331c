#pragma once

#include "simulator/AgentCore.h"
#include "simulator/AgentOptions.h"

#include <QByteArray>
#include <QList>
#include <QObject>

#include <memory>

class AgentListener;

// A stand-in for the statistics agent, for tests, benchmarks and demos, driven by the Qt event loop of the
// thread that made it.
//
//     AgentOptions options;            // name, TLS, passcode, protocol, platform, compression, seed,
//     clock... options.passcode = "1234"; SimulatedAgent agent(options); agent.start();                   //
//     a free port on 127.0.0.1 and ::1 connectClientTo(agent.port()); AgentFaults faults; faults.closeMidBody
//     = true; agent.setFaults(faults);         // takes effect with the next reply agent.requests(); // every
//     request document received so far agent.reply(fetchDocument);      // header and body for a request,
//     without any socket
//
// Protocol, as the agent speaks it. Every request is one "ovk" document; every request gets exactly one
// reply. A header is one "ovk" element written with a closing tag: "100" (attribute "protocol") answers the
// hello, "101" the client's details (protocol, uuid, version, build, model, os, platform, history, session,
// auth: 0 none, 1 passcode, 2 password), "103" accepts a passcode and "102" refuses it (the connection stays
// open), "104" answers anything else, and a fetch before the passcode. A fetch ("103") is answered by a
// "105" header with "length" (and "c" when the body is a zlib stream) followed by a statistics document whose
// root is "ovk" of type "104"; an agent of protocol 1 sends that document alone. Sample identifiers count the
// slots of each scale since 1970 (the live one is the time in seconds); each scale keeps 600 samples, and a
// fetch gets those newer than the identifiers it says it holds.
class SimulatedAgent : public QObject {
    Q_OBJECT
public:
    explicit SimulatedAgent(AgentOptions options = AgentOptions(), QObject* parent = nullptr);
    ~SimulatedAgent() override;

    // Listens on 127.0.0.1 and, where the machine has it, ::1 (or on every address, as the options say);
    // port 0 takes a free one. False when the port cannot be had.
    bool start(quint16 port = 0);
    // Stops listening and closes every connection.
    void stop();
    quint16 port() const;

    const AgentOptions& options() const { return m_core.options(); }
    const AgentFaults& faults() const { return m_core.faults(); }
    void setFaults(const AgentFaults& faults) { m_core.faults() = faults; }
    qint64 session() const { return m_core.session(); }
    QString model() const { return m_core.model(); }
    QStringList statisticTypes() const { return m_core.computer().types(); }

    // Every request document received, in order of arrival, over all connections.
    const QList<QByteArray>& requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

    // The bytes this agent would write in answer to a request document on a connection that has been let
    // in: a header and, for a fetch, the body. Faults of the content apply, faults of the transport (delay,
    // bytes one by one, merging, closing) do not. Empty when the document is not a request.
    QByteArray reply(const QByteArray& requestDocument);

signals:
    void requestReceived(const QByteArray& document);

private:
    bool listen(quint16 port);
    void accept(qintptr descriptor);

    AgentCore m_core;
    std::unique_ptr<AgentListener> m_ipv4;
    std::unique_ptr<AgentListener> m_ipv6;
    QList<QByteArray> m_requests;
};
