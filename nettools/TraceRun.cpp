/*
 * Drives a trace hop by hop, leaving packets and record delivery to the derived class. traceHops()
 * calls probe() three times per hop; probe() sends, waits and lets readAnswer() pick out the
 * matching answer. answerRecord() then turns each result into a record and a piece of the
 * transcript. m_sendTime links the steps: probe() sets it, and answered() measures from it.
 */
#include "nettools/TraceRun.h"

#include "platform/CFormat.h"

namespace {

constexpr int kProbesPerHop = 3;

} // namespace

TraceRun::TraceRun(std::chrono::milliseconds probeTimeout) : m_probeTimeout(probeTimeout) {}

void TraceRun::setConsoleStreams(FILE* error, FILE* output) {
    m_errorStream = error;
    m_outputStream = output;
}

void TraceRun::trace(const QString& host) {
    m_host = host;
    start();
}

TraceRun::End TraceRun::traceHops(int maximumHops) {
    // Runs on across hops, so hop 2 starts with sequence 4 and a late answer to hop 1 can be told
    // apart.
    int sequence = 0;
    for (int hop = 1; hop <= maximumHops; ++hop) {
        if (isCancelled())
            return End::Cancelled;
        hopStarted(hop);
        writeOutput(cFormat("%2d ", hop));
        bool reached = false;
        int unreachables = 0;
        // These two last for the whole hop: a sender is looked up and printed again only when it
        // differs from the one before.
        bool firstSender = true;
        InetAddress lastSender;
        for (int probe = 0; probe < kProbesPerHop && !isCancelled(); ++probe) {
            const ProbeResult result = this->probe(hop, ++sequence);
            if (result.kind == ProbeResult::Kind::Failed)
                return End::Failed;
            QVariantMap record = answerRecord(result, probe, firstSender, lastSender);
            if (probe == 0)
                record.insert("row", hop);
            reached = reached || result.marking.outcome == TraceMarking::Outcome::Reached;
            if (result.marking.outcome == TraceMarking::Outcome::Unreachable)
                ++unreachables;
            reportHop(record);
        }
        writeOutput("\n");
        hopFinished();
        // Tested after the hop's probes, so a destination that answers the first one still gets
        // the others. A single refusal does not end the trace.
        if (reached || unreachables >= 2)
            return End::Finished;
    }
    return End::Exhausted;
}

QVariantMap TraceRun::answerRecord(const ProbeResult& result, int probe, bool& firstSender,
                                   InetAddress& lastSender) {
    // A wait cut short by cancelling also comes here, since probe() then returns a default result.
    if (result.kind != ProbeResult::Kind::Answered) {
        writeOutput(" *");
        return {{"timeout", 1}};
    }
    QVariantMap record;
    if (firstSender || !result.sender.sameHost(lastSender)) {
        const QString address = result.sender.text();
        record.insert("address", address);
        // This lookup blocks, but the probe's time was measured before and is not affected.
        const std::optional<QString> dns = reverseDNSNameForAddress(address, m_nameServer);
        if (dns)
            record.insert("dns", *dns);
        if (breaksBeforeSender(probe, firstSender))
            writeOutput("\n   ");
        writeOutput(cFormat(" %s (%s)", qPrintable(consoleName(dns.value_or(QString()), address)),
                            qPrintable(address)));
        firstSender = false;
        lastSender = result.sender;
    }
    record.insert("time", cFormat("%.3f", result.milliseconds));
    writeOutput(cFormat("  %.3f ms", result.milliseconds));
    const QString& marker = result.marking.marker;
    if (!marker.isEmpty()) {
        record.insert("additional", marker);
        writeOutput(marker.startsWith(u' ') ? marker : u' ' + marker);
    }
    return record;
}

TraceRun::ProbeResult TraceRun::probe(int hop, int sequence) {
    // Taken before sending, because answered() may be called as soon as the request has left.
    m_sendTime = Clock::now();
    // A probe that cannot leave simply gets no answer.
    sendProbe(hop, sequence);
    // Fixed once per probe, so unrelated packets that wake the loop cannot lengthen the wait.
    const Clock::time_point deadline = m_sendTime + m_probeTimeout;
    for (;;) {
        switch (waitForReading(answerDescriptor(), deadline)) {
        case Wait::Ready:
            break;
        case Wait::Failed:
            return ProbeResult::failed();
        case Wait::TimedOut:
        case Wait::Cancelled:
            return {};
        }
        // No value means that what arrived was not for this probe; the loop waits for the time
        // remaining.
        if (const std::optional<ProbeResult> answer = readAnswer(sequence))
            return *answer;
    }
}

TraceRun::ProbeResult TraceRun::answered(const InetAddress& sender, const TraceMarking& marking) const {
    const double milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - m_sendTime).count();
    return {ProbeResult::Kind::Answered, sender, milliseconds, marking};
}

void TraceRun::writeHeader(const QString& text) const {
    if (!m_logToConsole)
        return;
    std::fputs(qPrintable(text), m_errorStream);
    std::fflush(m_errorStream);
}

void TraceRun::writeOutput(const QString& text) const {
    if (!m_logToConsole)
        return;
    std::fputs(qPrintable(text), m_outputStream);
    std::fflush(m_outputStream);
}
