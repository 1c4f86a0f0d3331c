#pragma once

#include "nettools/ReverseLookup.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <thread>

// A DNS server of the test's own on 127.0.0.1 (of the namespace it is made in), answering over UDP and, for
// replies too long for a datagram, over TCP on the same port, from a thread of its own.
class TestDnsServer {
public:
    // Gives the reply to a query; an empty reply sends nothing.
    using Responder = std::function<QByteArray(const QByteArray& query)>;

    explicit TestDnsServer(Responder responder);
    ~TestDnsServer();
    TestDnsServer(const TestDnsServer&) = delete;
    TestDnsServer& operator=(const TestDnsServer&) = delete;

    bool isListening() const { return m_port != 0; }
    NameServer nameServer() const;
    int queries() const { return m_queries.load(); }

    // The name a query asks about, in text form.
    static QString questionName(const QByteArray& query);
    // A name in wire form, label by label.
    static QByteArray encodedName(const QString& name);
    // A reply to the query: its header and question, then the answer records as they are given.
    static QByteArray reply(const QByteArray& query, const QList<QByteArray>& answers, int responseCode = 0);
    // An answer record of the given type for the question's name (a pointer to it) with the given data.
    static QByteArray record(quint16 type, const QByteArray& data);
    // A PTR record naming the host.
    static QByteArray pointerRecord(const QString& host);

private:
    void serve();
    void answerDatagram();
    void answerStream();

    Responder m_responder;
    int m_datagramSocket = -1;
    int m_streamSocket = -1;
    int m_stop = -1;
    quint16 m_port = 0;
    std::atomic<int> m_queries{0};
    std::thread m_thread;
};
