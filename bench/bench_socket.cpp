// How fast the socket cuts replies out of what arrives, from memory: a large reply read up to its terminator
// in the socket's small pre-buffering steps, and a body read by length; both against parsing the same bytes,
// which every reply costs anyway.
#include "RatioReporter.h"
#include "connection/AsyncSocket.h"
#include "platform/XmlEventParser.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

// Hands over what it was given, in the chunks in which a real socket delivers it.
class MemoryStream : public SocketStream {
public:
    // At this size the reply of 4,194,350 bytes arrives as 64 full chunks and a last one of 46
    // bytes, which holds the whole terminator.
    static constexpr qsizetype chunk = 64 * 1024;

    // Signals after every chunk, so that the socket reads in between and never finds the whole
    // reply waiting at once. The handler has to be set before this or open() is called.
    void deliver(const QByteArray& bytes) {
        for (qsizetype offset = 0; offset < bytes.size(); offset += chunk) {
            m_incoming.append(bytes.sliced(offset, std::min(chunk, bytes.size() - offset)));
            m_handler(Event::HasBytesAvailable);
        }
    }
    void open() { m_handler(Event::Opened); }

    void setEventHandler(EventHandler handler) override { m_handler = std::move(handler); }
    // Connecting does nothing by itself: the connection counts as open for the socket when the
    // benchmark calls open().
    void openToHost(const QString&, quint16) override {}
    void openToAddress(const SocketAddress&) override {}
    bool bindTo(const SocketAddress&) override { return true; }
    bool openOnDescriptor(qintptr) override { return false; }
    bool isOpen() const override { return true; }
    Status status() const override { return Status::Open; }
    bool hasBytesAvailable() const override { return m_offset < m_incoming.size(); }
    bool canAcceptBytes() const override { return true; }
    // Hands out at most what is left, and 0 when nothing is. Reading moves m_offset instead of
    // cutting the front off m_incoming, since shifting the remaining bytes at each small read
    // would add a cost of the stream's own to the measurement. The buffer is emptied once it is
    // read to its end.
    qint64 read(char* data, qint64 maxLength) override {
        const qint64 count = std::min(maxLength, qint64(m_incoming.size() - m_offset));
        std::copy_n(m_incoming.constData() + m_offset, count, data);
        m_offset += count;
        if (m_offset == m_incoming.size()) {
            m_incoming.clear();
            m_offset = 0;
        }
        return count;
    }
    // Claims to have taken everything and drops it, so writing never holds the socket up.
    qint64 write(const char*, qint64 length) override { return length; }
    bool startTls(const TlsSettings&) override { return true; }
    StreamError error() const override { return {}; }
    SocketAddress peer() const override { return {QHostAddress(QHostAddress::LocalHost), 5109}; }
    SocketAddress local() const override { return peer(); }

private:
    EventHandler m_handler;
    QByteArray m_incoming;
    qsizetype m_offset = 0;
};

struct Receiver : AsyncSocketDelegate {
    // Summed over all reads; the check in readLargeReply() expects the terminator to be counted
    // too.
    qint64 received = 0;
    void onSocketDidReadData(AsyncSocket*, const QByteArray& data, qint64) override {
        received += data.size();
    }
};

// A protocol-1 reply of 4 MiB: samples parsed whole, read up to its terminator.
const QByteArray& largeReply() {
    // Built once, at the first call, and shared by all the benchmarks, so that their times are for
    // identical bytes.
    static const QByteArray bytes = [] {
        const QByteArray sample = "<s t=\"1700000000\" u=\"12.5\" s=\"3.25\" n=\"0.0\"/>\n";
        // The head is 50 bytes and a sample 46, so the loop stops after 91,180 samples at
        // 4,194,330 bytes, and the closing tags add 20.
        QByteArray xml = "<ovk type=\"104\"><stat type=\"cpu\"><item key=\"cpu\">\n";
        while (xml.size() < 4 * 1024 * 1024)
            xml.append(sample);
        return xml + "</item></stat></ovk>";
    }();
    return bytes;
}

// Times one whole read for each iteration, the making of the socket and its stream included. The
// reply is fetched before the loop, which keeps building it out of the time.
void readLargeReply(benchmark::State& state, bool byLength) {
    const QByteArray& bytes = largeReply();
    for (auto _ : state) {
        MemoryStream* stream = nullptr;
        // Declared before the socket and so destroyed after it: the socket holds a pointer to it
        // as its delegate.
        Receiver receiver;
        // The socket owns the stream; the raw pointer kept here is good only as long as the socket
        // lives, which is to the end of the iteration.
        AsyncSocket socket(&receiver, 0, [&] {
            auto made = std::make_unique<MemoryStream>();
            stream = made.get();
            return made;
        });
        socket.connectToHost("agent", 5109);
        stream->open();
        if (byLength)
            socket.readDataToLength(quint64(bytes.size()), -1, 1);
        else
            socket.readDataToData("</ovk>", -1, 1);
        // Lets the steps that the socket deferred run now, so that the read is in place before the
        // first bytes arrive.
        QCoreApplication::processEvents();
        stream->deliver(bytes);
        // No events are processed after the delivery, so the read must have completed inside
        // deliver(). A short count marks the run as failed instead of reporting the time of a
        // partial read.
        if (receiver.received != bytes.size())
            state.SkipWithError("the reply was not read whole");
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void ReadToTerminator(benchmark::State& state) {
    readLargeReply(state, false);
}
BENCHMARK(ReadToTerminator);

void ReadByLength(benchmark::State& state) {
    readLargeReply(state, true);
}
BENCHMARK(ReadByLength);

// Ignores the elements, which leaves the cost of the parser alone as the measure for the two
// reads.
struct EmptyHandler : XmlEventParser::Handler {
    void startElement(std::string_view, const XmlAttributes&) override {}
};

void BareParse(benchmark::State& state) {
    EmptyHandler handler;
    for (auto _ : state)
        benchmark::DoNotOptimize(XmlEventParser::parse(largeReply(), handler));
}
BENCHMARK(BareParse);

// The quoted names must stay equal to the functions registered with BENCHMARK, as results go by
// those names.
void report(const RatioReporter& reporter) {
    std::printf("reply: %lld bytes\n", static_cast<long long>(largeReply().size()));
    reporter.printRatio("reply read to its terminator against parsing it", "ReadToTerminator", "BareParse",
                        "at most 0.25");
    reporter.printRatio("body read by length against parsing it", "ReadByLength", "BareParse",
                        "at most 0.05");
}

} // namespace

// The socket's deferred steps need an event loop.
ORVIX_QT_BENCHMARK_MAIN_WITH(QCoreApplication, report)
