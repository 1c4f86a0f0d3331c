#pragma once

#include "nettools/VNKTraceDelegate.h"
#include "nettools/VNKTraceDelegate6.h"

#include <QString>

#include <memory>

class NetworkRun;
class TraceFamilyLookup;
class TraceRun;

// The trace tool's front object: starts one run per request, IPv4 or IPv6 by what the host resolves to,
// and relays the reports of the active run to its own delegate (the trace page); a cancelled run's reports
// are dropped. Used on the main thread only.
class VNKTrace : public VNKTraceDelegate, public VNKTraceDelegate6 {
public:
    static VNKTrace& sharedTrace();

    VNKTrace() = default;
    // Cancels the active run, which then reports to nobody.
    ~VNKTrace() override;
    VNKTrace(const VNKTrace&) = delete;
    VNKTrace& operator=(const VNKTrace&) = delete;

    // The delegate takes the reports of both kinds of run.
    template <class Page> void setDelegate(Page* page) {
        m_delegate = page;
        m_delegate6 = page;
    }
    VNKTraceDelegate* delegate() const { return m_delegate; }
    VNKTraceDelegate6* delegate6() const { return m_delegate6; }
    // The run under way (or the look-up that picks it); empty after a cancel.
    const std::shared_ptr<NetworkRun>& activeItem() const { return m_activeItem; }
    bool logToConsole() const { return m_logToConsole; }
    void setLogToConsole(bool log) { m_logToConsole = log; }
    bool active() const { return m_active; }

    // Starts a trace of the host; a run still active is cancelled and dropped first.
    void trace(const QString& host);
    // Starts an IPv6 trace of the host.
    void trace6(const QString& host);
    // Stops the active run; nothing it reports afterwards reaches the delegate.
    void cancel();

    void traceGotHopResult(VNKTraceItem* item, const QVariantMap& record) override;
    void traceFailed(VNKTraceItem* item, const QString& error) override;
    void traceBegan(VNKTraceItem* item) override;
    void traceComplete(VNKTraceItem* item) override;
    void trace6GotHopResult(VNKTraceItem6* item, const QVariantMap& record) override;
    void traceFailed6(VNKTraceItem6* item, const QString& error) override;
    void traceBegan6(VNKTraceItem6* item) override;
    void traceComplete6(VNKTraceItem6* item) override;

private:
    void familyFound(TraceFamilyLookup* lookup, bool ipv6Only);
    void startRun(std::shared_ptr<TraceRun> run, const QString& host);
    bool isActiveItem(const NetworkRun* item) const;
    // Whether a report of the item reaches the delegate; a run's last report ends the activity.
    bool passesOn(const NetworkRun* item, bool finalReport);
    void dropActiveItem();

    VNKTraceDelegate* m_delegate = nullptr;
    VNKTraceDelegate6* m_delegate6 = nullptr;
    std::shared_ptr<NetworkRun> m_activeItem;
    bool m_logToConsole = false;
    bool m_active = false;
};
