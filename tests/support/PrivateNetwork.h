#pragma once

#include <QString>

// A network namespace of the test's own, for the calling thread and the processes it starts: loopback
// and a veth pair whose two ends, "orvix0" and "orvix1", only reach each other, each with an IPv4 address
// and an IPv6 link-local one. Nothing sent there reaches a real network. The thread goes back to the
// namespace it came from when this goes. Needs root.
class PrivateNetwork {
public:
    static constexpr const char* firstInterface = "orvix0";
    static constexpr const char* secondInterface = "orvix1";

    PrivateNetwork();
    ~PrivateNetwork();
    PrivateNetwork(const PrivateNetwork&) = delete;
    PrivateNetwork& operator=(const PrivateNetwork&) = delete;

    // What went wrong on the way; empty when the network is up.
    QString failure() const { return m_failure; }

private:
    bool run(const QString& command);

    int m_previousNamespace = -1;
    QString m_failure;
};
