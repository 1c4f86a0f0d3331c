#pragma once

#include "AgentScript.h"
#include "FakeNetworkClient.h"
#include "simulator/AgentCore.h"
#include "simulator/AgentSession.h"
#include "simulator/RequestFramer.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <optional>

// The program's client talking with a simulated agent over the fake stream, every request answered at once
// by the agent, and the session written down: the agent's side as a script for the stream target, and the
// statistics bodies it sent for the reply-bodies target. The agent's clock moves only when told.
class RecordedSession {
public:
    struct Options {
        AgentOptions agent;
        // The statistic types the agent answers for; all when empty.
        QStringList types;
        // At most this many samples of each scale per reply, as if the client held the older ones; all
        // it asks for when 0.
        qint64 history = 3;
        // Each reply arrives in pieces of this many bytes; 0 in one piece.
        qsizetype piece = 0;
        // Each fetch is answered together with the next one's reply, in one arrival.
        bool merge = false;
        // Asked for in every fetch besides what the client asks: the processes, which the client asks
        // for only while a details page shows them.
        QList<StatRequest> alsoAsked = {
            {"processes", {0.0}, {ItemGroup{{0.0}, QStringList{"cpu"}}}, {}, false}};
    };

    // Every statistic type the agent knows.
    static QStringList statisticTypes();

    explicit RecordedSession(const Options& options);

    // Connects; the handshake runs as far as the agent lets it without a passcode.
    void open();
    void sendPasscode(const QString& passcode);
    // The clock moves on by the seconds, the collectors fall due and their fetch is answered.
    void fetch(double seconds);
    void fetchHistory(double seconds);
    void runOutPhase();
    void end();
    void fail();
    // The TLS handshake fails, which ends the attempt.
    void refuseTls();
    AgentFaults& faults() { return m_agent.faults(); }

    QByteArray script() const { return AgentScript::write(m_steps); }
    // The statistics documents, inflated, separated by lines "@@".
    QByteArray bodies() const { return m_bodies.join("\n@@\n"); }

private:
    void answerRequests();
    // The fetch as this session's options have the agent answer it.
    void adjustFetch(RequestDocument& fetch) const;
    void deliver(const AgentReply& reply);
    void noteBody(const QByteArray& reply);
    void act(AgentScript::Action action, const QByteArray& bytes = {});

    Options m_options;
    double m_now = 1700000000.0;
    AgentCore m_agent;
    AgentSession m_session;
    FakeNetworkClient m_client;
    RequestFramer m_framer;
    qsizetype m_answered = 0;
    QList<AgentScript::Step> m_steps;
    QList<QByteArray> m_bodies;
};
