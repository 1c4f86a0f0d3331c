/*
 * Plays the client's side of the protocol over one socket. Whatever arrives is appended to
 * m_buffer by the readyRead handler, and the read methods wait until the buffer holds enough, then
 * cut their part off its front. Bytes beyond that part stay for the next read, so replies that
 * arrive joined in one write are still read one by one.
 */
#include "AgentTestClient.h"

#include "TestSupport.h"
#include "XmlTree.h"

#include <zlib.h>

AgentTestClient::AgentTestClient() {
    QObject::connect(&m_socket, &QSslSocket::readyRead, [this] {
        ++m_reads;
        m_buffer += m_socket.readAll();
    });
}

bool AgentTestClient::connectTo(quint16 port, bool tls, const QString& host, int timeoutMs) {
    // Without peer verification the handshake also completes with a certificate that no known
    // authority signed.
    m_socket.setPeerVerifyMode(QSslSocket::VerifyNone);
    if (tls)
        m_socket.connectToHostEncrypted(host, port);
    else
        m_socket.connectToHost(host, port);
    return TestSupport::waitUntil(
        [&] { return tls ? m_socket.isEncrypted() : m_socket.state() == QAbstractSocket::ConnectedState; },
        timeoutMs);
}

void AgentTestClient::send(const QByteArray& document) {
    m_socket.write(document);
}

bool AgentTestClient::fill(const std::function<bool()>& enough, int timeoutMs) {
    return TestSupport::waitUntil(enough, timeoutMs);
}

std::optional<QByteArray> AgentTestClient::readHeader(int timeoutMs) {
    static const QByteArray end = QByteArrayLiteral("</ovk>");
    if (!fill([&] { return m_buffer.contains(end); }, timeoutMs))
        return std::nullopt;
    // The first end tag closes the header. A body already received has an end tag too, further
    // back, and must stay in the buffer.
    const qsizetype length = m_buffer.indexOf(end) + end.size();
    QByteArray header = m_buffer.left(length);
    m_buffer.remove(0, length);
    return header;
}

std::optional<QByteArray> AgentTestClient::readBytes(qsizetype length, int timeoutMs) {
    if (!fill([&] { return m_buffer.size() >= length; }, timeoutMs))
        return std::nullopt;
    QByteArray bytes = m_buffer.left(length);
    m_buffer.remove(0, length);
    return bytes;
}

// A reply that is not a "105", or whose header cannot be parsed, comes back with its header alone.
// None means that the header or the body did not come in time, or that the body did not inflate.
std::optional<AgentTestReply> AgentTestClient::request(const QByteArray& document) {
    send(document);
    AgentTestReply reply;
    const std::optional<QByteArray> header = readHeader();
    if (!header)
        return std::nullopt;
    reply.header = *header;
    const std::optional<XmlTree> element = XmlTree::parse(reply.header);
    if (!element || (*element)[QStringLiteral("type")] != QLatin1String("105"))
        return reply;
    const std::optional<QByteArray> body = readBytes(element->number(QStringLiteral("length")));
    if (!body)
        return std::nullopt;
    reply.compressed = element->attributes.contains(QStringLiteral("c"));
    const std::optional<QByteArray> plain = reply.compressed ? inflate(*body) : body;
    if (!plain)
        return std::nullopt;
    reply.body = *plain;
    return reply;
}

std::optional<QByteArray> AgentTestClient::inflate(const QByteArray& compressed, qsizetype limit) {
    z_stream stream{};
    // 47 is 15 + 32: the largest window, with zlib telling a gzip header from a zlib one by
    // itself.
    if (inflateInit2(&stream, 47) != Z_OK)
        return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData()));
    stream.avail_in = uInt(compressed.size());
    QByteArray output;
    char buffer[65536];
    int result = Z_OK;
    // The limit is looked at between chunks, so the output can pass it by up to one buffer.
    // Stopping there leaves the result at Z_OK, and input that ends early gives Z_BUF_ERROR; both
    // return none.
    while (result == Z_OK && output.size() <= limit) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = ::inflate(&stream, Z_NO_FLUSH);
        output.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
    }
    inflateEnd(&stream);
    if (result != Z_STREAM_END)
        return std::nullopt;
    return output;
}
