#pragma once

#include <QString>
#include <QVariantMap>

class VNKTraceItem6;

// What an IPv6 trace run reports, on the main thread; every callback is optional. The hop records are
// those of the IPv4 run.
class VNKTraceDelegate6 {
public:
    virtual ~VNKTraceDelegate6() = default;

    virtual void trace6GotHopResult(VNKTraceItem6* item, const QVariantMap& record) {
        (void)item, (void)record;
    }
    virtual void traceFailed6(VNKTraceItem6* item, const QString& error) { (void)item, (void)error; }
    virtual void traceBegan6(VNKTraceItem6* item) { (void)item; }
    virtual void traceComplete6(VNKTraceItem6* item) { (void)item; }
    virtual void traceStartedHop6(VNKTraceItem6* item, int sequence) { (void)item, (void)sequence; }
    virtual void traceFinishedHop6(VNKTraceItem6* item) { (void)item; }
};
