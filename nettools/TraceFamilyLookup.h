#pragma once

#include "nettools/NetworkRun.h"

#include <QString>

#include <functional>

// Finds out, off the main thread, whether a host is to be traced over IPv6: it is when all the resolver's
// answers for it are IPv6 ones. A host that does not resolve is traced over IPv4, whose run then reports
// the failure.
class TraceFamilyLookup : public NetworkRun {
public:
    // Called on the main thread with this lookup and the answer, unless cleared before.
    using Callback = std::function<void(TraceFamilyLookup* lookup, bool ipv6Only)>;

    void setCallback(Callback callback) { m_callback = std::move(callback); }
    void lookUp(const QString& host);
    QString host() const { return m_host; }

private:
    void work() override;

    Callback m_callback;
    QString m_host;
};
