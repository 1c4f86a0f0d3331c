#pragma once

#include "simulator/AgentCore.h"
#include "simulator/AgentReply.h"
#include "simulator/AgentSession.h"
#include "simulator/RequestFramer.h"

#include <QByteArray>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>

// One client of the agent: takes the request documents out of the stream, answers them one after the other
// and writes the replies the way the transport faults say (late, byte by byte, merged, cut short).
class AgentConnection : public QObject {
    Q_OBJECT
public:
    AgentConnection(AgentCore& agent, qintptr descriptor, QObject* parent = nullptr);

signals:
    void requestReceived(const QByteArray& document);

private:
    void startTls();
    void read();
    void answerNext();
    void reply(const RequestDocument& request);
    void write(const AgentReply& reply);
    void writeByteByByte(const QByteArray& bytes, qsizetype position, qsizetype closeAfter);
    void finishReply(qsizetype closeAfter);

    AgentCore& m_agent;
    AgentSession m_session;
    QSslSocket* m_socket;
    RequestFramer m_framer;
    bool m_busy = false;
    // Requests already answered ahead of time (the merge fault).
    int m_answeredAhead = 0;
};
