/*
 * Stores the delegate calls of a ping in the order they arrive, each as a kind and a record, so
 * that a test can wait for the end and then compare the whole sequence. Calls from several items
 * may share one recorder, as the item is kept with each report.
 */
#pragma once

#include "nettools/VNKPingDelegate.h"

#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <vector>

// Keeps what a ping run or front object reports.
struct PingRecorder : VNKPingDelegate {
    // The record is empty for "began" and holds just "error" for "failed"; the other kinds keep
    // the map they were given.
    struct Report {
        VNKPingItem* item;
        QString kind;
        QVariantMap record;
    };
    std::vector<Report> reports;

    void pingGotResult(VNKPingItem* item, const QVariantMap& result) override {
        reports.push_back({item, "result", result});
    }
    void pingFailed(VNKPingItem* item, const QString& error) override {
        reports.push_back({item, "failed", {{"error", error}}});
    }
    void pingBegan(VNKPingItem* item) override { reports.push_back({item, "began", {}}); }
    void pingComplete(VNKPingItem* item, const QVariantMap& results) override {
        reports.push_back({item, "complete", results});
    }

    // Looks at the last report alone, so it is false before the first report.
    bool finished() const {
        return !reports.empty() && (reports.back().kind == "complete" || reports.back().kind == "failed");
    }
    std::vector<QVariantMap> results() const {
        std::vector<QVariantMap> records;
        for (const Report& report : reports)
            if (report.kind == "result")
                records.push_back(report.record);
        return records;
    }
    QStringList kinds() const {
        QStringList list;
        for (const Report& report : reports)
            list << report.kind;
        return list;
    }
};
