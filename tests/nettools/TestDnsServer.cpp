/*
 * A small DNS server on the loopback address that answers over UDP and TCP on the same port. The
 * constructor binds both sockets and starts a thread, which polls them and passes each query to
 * the responder; that function returns the complete reply message and therefore runs on the
 * server's thread. The static functions take queries apart and put replies together for it. The
 * destructor wakes the thread through an eventfd and joins it before closing the sockets.
 */
#include "TestDnsServer.h"

#include <QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The classic limit for DNS over UDP; longer answers have to go over TCP.
constexpr int kDatagramLimit = 512;

QByteArray bigEndian16(int value) {
    QByteArray bytes(2, '\0');
    bytes[0] = char(value >> 8);
    bytes[1] = char(value & 0xFF);
    return bytes;
}

// A stream may hand over a message in pieces, so reading goes on until the full size is there.
// False means an error or that the peer closed early.
bool readFully(int descriptor, char* data, size_t size) {
    while (size > 0) {
        const ssize_t got = read(descriptor, data, size);
        if (got <= 0)
            return false;
        data += got;
        size -= size_t(got);
    }
    return true;
}

} // namespace

TestDnsServer::TestDnsServer(Responder responder) : m_responder(std::move(responder)) {
    // The TCP port must match the UDP one: try a few free UDP ports until both can be had.
    for (int attempt = 0; attempt < 20 && m_port == 0; ++attempt) {
        m_datagramSocket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        m_streamSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port starts as zero, so the kernel picks one for UDP. getsockname then writes it
        // into this same structure, and the TCP bind asks for that very number.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(m_datagramSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            getsockname(m_datagramSocket, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
            bind(m_streamSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            listen(m_streamSocket, 4) == 0) {
            m_port = ntohs(address.sin_port);
        } else {
            close(m_datagramSocket);
            close(m_streamSocket);
        }
    }
    // No port after 20 attempts means that the sockets are closed and no thread runs; the
    // destructor returns early on the same condition.
    if (m_port == 0)
        return;
    m_stop = eventfd(0, EFD_CLOEXEC);
    m_thread = std::thread([this] { serve(); });
}

TestDnsServer::~TestDnsServer() {
    if (m_port == 0)
        return;
    const eventfd_t one = 1;
    (void)!write(m_stop, &one, sizeof one);
    // The thread must have ended before the descriptors are closed, as it may still be polling or
    // answering on them.
    m_thread.join();
    close(m_stop);
    close(m_datagramSocket);
    close(m_streamSocket);
}

NameServer TestDnsServer::nameServer() const {
    return {QHostAddress(QHostAddress::LocalHost), m_port};
}

void TestDnsServer::serve() {
    for (;;) {
        pollfd watched[3] = {{m_stop, POLLIN, 0}, {m_datagramSocket, POLLIN, 0}, {m_streamSocket, POLLIN, 0}};
        // The stop signal is looked at first, so queries still waiting at that moment go
        // unanswered.
        if (poll(watched, 3, -1) < 0 || watched[0].revents)
            return;
        if (watched[1].revents)
            answerDatagram();
        if (watched[2].revents)
            answerStream();
    }
}

void TestDnsServer::answerDatagram() {
    char buffer[kDatagramLimit];
    sockaddr_in client{};
    socklen_t length = sizeof client;
    const ssize_t got =
        recvfrom(m_datagramSocket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&client), &length);
    // A DNS header takes 12 bytes. The test also catches the -1 of a failed receive.
    if (got < 12)
        return;
    // A client sent on to TCP asks again there, so such a lookup counts as two queries.
    ++m_queries;
    const QByteArray query(buffer, got);
    QByteArray answer = m_responder(query);
    // An empty answer lets the responder play a server that stays silent.
    if (answer.isEmpty())
        return;
    if (answer.size() > kDatagramLimit) {
        // Too long for a datagram: the header and question with the truncation bit send the client to TCP.
        answer = reply(query, {});
        answer[2] = char(answer[2] | 0x02);
    }
    sendto(m_datagramSocket, answer.constData(), answer.size(), 0, reinterpret_cast<sockaddr*>(&client),
           length);
}

void TestDnsServer::answerStream() {
    const int client = accept4(m_streamSocket, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
        return;
    char size[2];
    if (readFully(client, size, 2)) {
        // Over TCP a message is preceded by its length in two bytes, high one first: 01 2C means
        // 300. The casts keep bytes above 127 from turning negative.
        QByteArray query(quint8(size[0]) << 8 | quint8(size[1]), '\0');
        if (readFully(client, query.data(), size_t(query.size()))) {
            ++m_queries;
            const QByteArray answer = m_responder(query);
            const QByteArray framed = bigEndian16(int(answer.size())) + answer;
            (void)!write(client, framed.constData(), size_t(framed.size()));
        }
    }
    close(client);
}

QString TestDnsServer::questionName(const QByteArray& query) {
    QStringList labels;
    // Each label is a length byte followed by its text, and a zero byte ends the name. With a
    // first label of 3 letters, the position moves from 12 to 16.
    for (qsizetype at = 12; at < query.size() && query[at] != 0; at += 1 + quint8(query[at]))
        labels << QString::fromLatin1(query.mid(at + 1, quint8(query[at])));
    return labels.join(u'.');
}

QByteArray TestDnsServer::encodedName(const QString& name) {
    QByteArray wire;
    // Empty parts are skipped because a zero length would end the name early. An empty name
    // becomes the single closing zero.
    for (const QString& label : name.split(u'.', Qt::SkipEmptyParts))
        wire += char(label.size()) + label.toLatin1();
    return wire + '\0';
}

QByteArray TestDnsServer::reply(const QByteArray& query, const QList<QByteArray>& answers, int responseCode) {
    // The question is the name plus 2 bytes each of type and class: 5 + 4 = 9 bytes for "a.b".
    // Whatever follows it in the query is left out, which agrees with the zero counts in the
    // header.
    const QByteArray question = query.mid(12, encodedName(questionName(query)).size() + 4);
    QByteArray header = query.left(2);
    header += char(0x81); // a response, recursion desired
    // The high bit says that recursion is available; the low bits carry the code, so 3, "no such
    // name", gives 0x83.
    header += char(0x80 | responseCode);
    header += bigEndian16(1) + bigEndian16(int(answers.size())) + bigEndian16(0) + bigEndian16(0);
    return header + question + answers.join();
}

QByteArray TestDnsServer::record(quint16 type, const QByteArray& data) {
    // C0 0C is a compressed name pointing at offset 12, where the question's name starts, so the
    // record belongs to the name asked for. Class 1 is Internet, and 0E10 is a lifetime of 3600
    // seconds.
    return QByteArray("\xC0\x0C", 2) + bigEndian16(type) + bigEndian16(1) + QByteArray("\0\0\x0E\x10", 4) +
           bigEndian16(int(data.size())) + data;
}

QByteArray TestDnsServer::pointerRecord(const QString& host) {
    // Type 12 is PTR; its data is the host name, written out in full.
    return record(12, encodedName(host));
}
