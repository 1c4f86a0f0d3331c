/*
 * Runs the hop loop of TraceRun against scripted answers, so its records and stopping rules can be
 * checked without sending a probe. sendProbe notes the sequence number, readAnswer turns it into
 * the script entry of that position, and reportHop posts the resulting record to the list the test
 * reads. The finished flag goes through the same post after the hops, and the test reads the
 * records once it is set.
 */
#include "QtPrinting.h"
#include "TestDnsServer.h"
#include "TestSupport.h"
#include "nettools/TraceRun.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

using Outcome = TraceMarking::Outcome;

// One scripted answer: a sender and its marking, or nothing for a time-out.
struct Scripted {
    // A null sender stands for a time-out, so a default-made entry is a silent probe.
    const char* sender = nullptr;
    TraceMarking marking;
};

// A trace whose probes get the answers of a script, one per probe, without any network. It may go on
// for one hop past the script.
class ScriptedTrace : public TraceRun {
public:
    // The eventfd starts at 1 and readAnswer leaves it unread, so the descriptor stays readable
    // and a wait on it ends at once.
    ScriptedTrace(std::vector<Scripted> script, int maximumHops)
        : TraceRun(std::chrono::milliseconds(1))
        , m_script(std::move(script))
        , m_maximumHops(maximumHops)
        , m_readable(eventfd(1, EFD_CLOEXEC)) {}
    ~ScriptedTrace() override { close(m_readable); }

    std::vector<QVariantMap> records;
    bool finished = false;

private:
    void work() override {
        traceHops(m_maximumHops);
        post([this] { finished = true; });
    }
    // Sequences count from 1: probe 4, the first of the second hop, gets m_script[3].
    void sendProbe(int, int sequence) override { m_sequence = sequence; }
    int answerDescriptor() const override { return m_readable; }
    std::optional<ProbeResult> readAnswer(int) override {
        // Past the script, nothing answers.
        const Scripted next = size_t(m_sequence) <= m_script.size() ? m_script[m_sequence - 1] : Scripted{};
        if (!next.sender)
            return ProbeResult{};
        sockaddr_in address{};
        address.sin_family = AF_INET;
        inet_pton(AF_INET, next.sender, &address.sin_addr);
        return answered(InetAddress(reinterpret_cast<sockaddr*>(&address), sizeof address), next.marking);
    }
    void reportHop(const QVariantMap& record) override {
        post([this, record] { records.push_back(record); });
    }
    QString consoleName(const QString&, const QString& address) const override { return address; }
    bool breaksBeforeSender(int, bool) const override { return false; }

    std::vector<Scripted> m_script;
    int m_maximumHops;
    int m_readable;
    int m_sequence = 0;
};

// What the records of a run say, one letter group per record: "row" as its number, "A"/"B" for a new
// sender's address, "t" for a time, "*" for a time-out, and the marker.
QStringList summary(const std::vector<QVariantMap>& records) {
    QStringList lines;
    for (const QVariantMap& record : records) {
        QString line = record.contains("row") ? record["row"].toString() : QString();
        if (record.contains("address"))
            line += record["address"] == "192.0.2.1" ? "A" : "B";
        line += record.contains("time") ? "t" : "";
        line += record.contains("timeout") ? "*" : "";
        line += record.value("additional").toString();
        lines << line;
    }
    return lines;
}

TEST(TraceHops, RecordsAndWhereTheTraceStops) {
    const Scripted a{"192.0.2.1", {}};
    const Scripted b{"192.0.2.2", {}};
    const Scripted silent{};
    const Scripted refusedByA{"192.0.2.1", {"!H", Outcome::Unreachable}};
    const Scripted reachedB{"192.0.2.2", {"", Outcome::Reached}};
    struct Case {
        const char* name;
        std::vector<Scripted> script;
        QStringList expected;
    };
    // Scripts hold three answers per hop. One refusal among three probes lets the trace go on, two
    // end it after that hop, and an answer from the destination still lets the third probe go out.
    const Case cases[] = {
        {"two routers answer one hop",
         {a, b, b, b, a, a, reachedB, reachedB, reachedB},
         {"1At", "Bt", "t", "2Bt", "At", "t", "3Bt", "t", "t"}},
        {"a silent hop",
         {silent, silent, silent, a, a, a},
         {"1*", "*", "*", "2At", "t", "t", "3*", "*", "*"}},
        {"a sender after time-outs is the hop's first", {silent, a, a}, {"1*", "At", "t", "2*", "*", "*"}},
        {"one unreachable does not stop the trace",
         {refusedByA, silent, silent, a, a, a},
         {"1At!H", "*", "*", "2At", "t", "t", "3*", "*", "*"}},
        {"two unreachables do", {refusedByA, silent, refusedByA}, {"1At!H", "*", "t!H"}},
        {"reaching the destination ends the hop's probes first", {a, reachedB, a}, {"1At", "Bt", "At"}},
    };
    // Response code 3 says that the name does not exist, so a lookup gets its answer without
    // waiting for a time-out.
    TestDnsServer names([](const QByteArray& query) { return TestDnsServer::reply(query, {}, 3); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The limit is one hop more than the script fills: three answers allow two hops. A trace
        // that should go on then shows a silent extra hop, and one that should stop shows none.
        auto trace = std::make_shared<ScriptedTrace>(c.script, int(c.script.size()) / 3 + 1);
        trace->setNameServer(names.nameServer());
        trace->trace("192.0.2.2");
        ASSERT_TRUE(TestSupport::waitUntil([&] { return trace->finished; }));
        EXPECT_EQ(summary(trace->records), c.expected);
    }
}

} // namespace
