#pragma once

#include <QString>
#include <QVariantMap>

class VNKTraceItem;

// What an IPv4 trace run reports, on the main thread; every callback is optional. A hop record carries
// "row" (the hop, on its first probe), "address" and "dns" (a sender new to the hop, and its name), "time"
// (milliseconds as text), "additional" (a marker such as "!N") or "timeout".
class VNKTraceDelegate {
public:
    virtual ~VNKTraceDelegate() = default;

    virtual void traceGotHopResult(VNKTraceItem* item, const QVariantMap& record) {
        (void)item, (void)record;
    }
    virtual void traceFailed(VNKTraceItem* item, const QString& error) { (void)item, (void)error; }
    virtual void traceBegan(VNKTraceItem* item) { (void)item; }
    virtual void traceComplete(VNKTraceItem* item) { (void)item; }
    // The hop about to be probed, counted from 0.
    virtual void traceStartedHop(VNKTraceItem* item, int sequence) { (void)item, (void)sequence; }
    virtual void traceFinishedHop(VNKTraceItem* item) { (void)item; }
};
