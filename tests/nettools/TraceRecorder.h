/*
 * Collects the callbacks of both delegate interfaces into one ordered list, under the same kind
 * names, so that a test can check IPv4 and IPv6 runs with the same helpers. Started and finished
 * hops are recorded from the IPv4 callbacks alone.
 */
#pragma once

#include "nettools/VNKTraceDelegate.h"
#include "nettools/VNKTraceDelegate6.h"

#include <QStringList>
#include <QVariantMap>

#include <vector>

// Keeps what trace runs or the trace front object report, IPv4 and IPv6 alike.
struct TraceRecorder : VNKTraceDelegate, VNKTraceDelegate6 {
    // An untyped pointer fits both item classes; it serves to compare identities and is not
    // followed here.
    struct Report {
        const void* item;
        QString kind;
        QVariantMap record;
    };
    std::vector<Report> reports;

    void add(const void* item, const QString& kind, const QVariantMap& record = {}) {
        reports.push_back({item, kind, record});
    }
    void traceGotHopResult(VNKTraceItem* item, const QVariantMap& record) override {
        add(item, "hop", record);
    }
    void traceFailed(VNKTraceItem* item, const QString& error) override {
        add(item, "failed", {{"error", error}});
    }
    void traceComplete(VNKTraceItem* item) override { add(item, "complete"); }
    void traceStartedHop(VNKTraceItem* item, int sequence) override {
        add(item, "started", {{"sequence", sequence}});
    }
    void traceFinishedHop(VNKTraceItem* item) override { add(item, "finished"); }
    void trace6GotHopResult(VNKTraceItem6* item, const QVariantMap& record) override {
        add(item, "hop", record);
    }
    void traceFailed6(VNKTraceItem6* item, const QString& error) override {
        add(item, "failed", {{"error", error}});
    }
    void traceComplete6(VNKTraceItem6* item) override { add(item, "complete"); }

    // Looks at the last report alone. Clear the list before another run, or the previous run's
    // ending counts as the new one's.
    bool finished() const {
        return !reports.empty() && (reports.back().kind == "complete" || reports.back().kind == "failed");
    }
    std::vector<QVariantMap> hops() const {
        std::vector<QVariantMap> records;
        for (const Report& report : reports)
            if (report.kind == "hop")
                records.push_back(report.record);
        return records;
    }
    // Empty while a run goes on and also after one that completed, whose record has no error
    // entry.
    QString error() const { return finished() ? reports.back().record["error"].toString() : QString(); }
};
