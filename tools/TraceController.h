#pragma once

#include "nettools/VNKTraceDelegate.h"
#include "nettools/VNKTraceDelegate6.h"
#include "tools/NetworkToolPage.h"

class VNKTrace;

// The trace page: runs the front object's traces and prints one block per hop, the router's name and
// address on one line and the times of the hop's probes on the next, the hop's number in the gutter.
class TraceController : public NetworkToolPage, public VNKTraceDelegate, public VNKTraceDelegate6 {
    Q_OBJECT
public:
    // The page becomes the front object's delegate until it goes; its history is kept under "tracehistory".
    TraceController(VNKTrace& trace, UserDefaults& defaults);
    ~TraceController() override;

    // The button.
    void trace() { run(); }
    // Stops the run and says so below the results.
    void cancel() override;
    bool isRunning() const override;

    void traceGotHopResult(VNKTraceItem* item, const QVariantMap& record) override;
    void traceFailed(VNKTraceItem* item, const QString& error) override;
    void traceComplete(VNKTraceItem* item) override;
    void trace6GotHopResult(VNKTraceItem6* item, const QVariantMap& record) override;
    void traceFailed6(VNKTraceItem6* item, const QString& error) override;
    void traceComplete6(VNKTraceItem6* item) override;

protected:
    void cancelQuietly() override;
    void start(const QString& host) override;

private:
    void printHop(const QVariantMap& record);
    void fail(const QString& error);
    void complete();

    VNKTrace& m_trace;
};
