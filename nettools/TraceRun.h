#pragma once

#include "nettools/InetAddress.h"
#include "nettools/NetworkRun.h"
#include "nettools/ReverseLookup.h"
#include "nettools/TraceMarking.h"

#include <QString>
#include <QVariantMap>

#include <cstdio>

// What the IPv4 and IPv6 trace runs share: hops of three probes with a rising hop limit, one hop record
// per probe, host names for senders new to a hop, the rules for stopping, and the console transcript.
class TraceRun : public NetworkRun {
public:
    bool logToConsole() const { return m_logToConsole; }
    void setLogToConsole(bool log) { m_logToConsole = log; }
    // Where host names of hops are asked for; the system's resolver by default.
    void setNameServer(const std::optional<NameServer>& server) { m_nameServer = server; }
    // How long a probe waits for its answer.
    std::chrono::milliseconds probeTimeout() const { return m_probeTimeout; }
    void setProbeTimeout(std::chrono::milliseconds timeout) { m_probeTimeout = timeout; }
    // Where the transcript goes while logToConsole is on: its header to the first stream, the hops to the
    // second (standard error and output by default).
    void setConsoleStreams(FILE* error, FILE* output);

    // Starts the run with the host (a name or a numeric address) on a thread of its own.
    void trace(const QString& host);

protected:
    explicit TraceRun(std::chrono::milliseconds probeTimeout);

    struct ProbeResult {
        enum class Kind { Answered, TimedOut, Failed };
        Kind kind = Kind::TimedOut;
        InetAddress sender;
        // From the send to the arrival.
        double milliseconds = 0;
        TraceMarking marking;

        static ProbeResult failed() { return {Kind::Failed, {}, 0, {}}; }
    };
    enum class End { Finished, Exhausted, Cancelled, Failed };

    // Sends probe `sequence` with the hop limit.
    virtual void sendProbe(int hop, int sequence) = 0;
    // Where the answers arrive.
    virtual int answerDescriptor() const = 0;
    // The answer to the probe among what the socket has, if any (failed() when the socket fails).
    virtual std::optional<ProbeResult> readAnswer(int sequence) = 0;
    virtual void reportHop(const QVariantMap& record) = 0;
    virtual void hopStarted(int hop) { (void)hop; }
    virtual void hopFinished() {}
    // How a sender new to the hop is named in the transcript.
    virtual QString consoleName(const QString& dns, const QString& address) const = 0;
    // Whether the transcript breaks the line before a new sender: at any but the hop's first sender
    // (IPv4), or at any but the hop's first probe (IPv6).
    virtual bool breaksBeforeSender(int probe, bool firstSender) const = 0;

    // Probes hops 1 to the maximum until the destination answers or refuses twice in one hop.
    End traceHops(int maximumHops);
    void writeHeader(const QString& text) const;
    void writeOutput(const QString& text) const;

    // An answer to the probe last sent, arriving now.
    ProbeResult answered(const InetAddress& sender, const TraceMarking& marking) const;

    QString m_host;

private:
    // Sends the probe and waits for its answer until the probe time-out has passed since the send.
    ProbeResult probe(int hop, int sequence);
    QVariantMap answerRecord(const ProbeResult& result, int probe, bool& firstSender,
                             InetAddress& lastSender);

    bool m_logToConsole = false;
    std::optional<NameServer> m_nameServer;
    std::chrono::milliseconds m_probeTimeout;
    FILE* m_errorStream = stderr;
    FILE* m_outputStream = stdout;
    Clock::time_point m_sendTime;
};
