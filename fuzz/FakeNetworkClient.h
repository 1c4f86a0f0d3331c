#pragma once

#include "AgentScript.h"
#include "FakeSocketStream.h"
#include "connection/ServerCore.h"
#include "connection/ServerManagerCore.h"
#include "platform/UserDefaults.h"

#include <QByteArray>
#include <QString>

#include <memory>

// One server of the program whose connection runs over a fake stream that the caller plays the agent on.
// Nothing of it outlives the object: its settings live only in memory, and none of its timers fires by
// itself, so that the same calls always have the same effect.
class FakeNetworkClient {
public:
    FakeNetworkClient();
    ~FakeNetworkClient();
    FakeNetworkClient(const FakeNetworkClient&) = delete;
    FakeNetworkClient& operator=(const FakeNetworkClient&) = delete;

    ServerCore& server() { return *m_server; }
    // What the client has written on its stream.
    QByteArray written() const { return stream() ? stream()->written : QByteArray(); }

    // Connected, the only state in which the scheduler's check fetches.
    bool isConnected() const { return m_server->state == ServerCore::Connected; }

    // Connects, completes TCP and TLS: the hello has been written.
    void open();
    // The agent's bytes, in one piece; nothing once the stream is gone.
    void arrive(const QByteArray& bytes);
    // The user types a passcode.
    void sendPasscode(const QString& passcode);
    // Every collector falls due and the scheduler fetches, as its check does.
    void fetchDueCollectors();
    // Every collector is selected and due, and a history fetch follows, as when a details page opens.
    void fetchHistory();
    // The running phase of connecting, if any, runs out.
    void runOutPhase();
    // The agent closes the connection, or the connection fails.
    void end();
    void fail();
    // The TLS connection ends with an error; the client's second attempt gets through TCP and TLS.
    void refuseTls();
    // What the step of a script says.
    void perform(const AgentScript::Step& step);

private:
    FakeSocketStream* stream() const { return m_network.stream; }
    // The stream of an attempt opens, and its TLS starts.
    void letIn();

    QString m_settingsPath;
    UserDefaults m_defaults;
    // The settings' revision before the client ran: a later one means they were saved.
    quint64 m_unchangedRevision;
    ServerManagerCore m_manager;
    FakeNetwork m_network;
    std::unique_ptr<ServerCore> m_server;
};
