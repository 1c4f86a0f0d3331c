#pragma once

#include <QString>
#include <QVariantMap>

class VNKPingItem;

// What a ping run reports, on the main thread. A result record carries "bytes", "ttl" (IPv4 only), "time"
// (seconds), "sequence" (from 1) and "address", or "timeout" and "sequence"; the statistics record
// "minimumTime", "maximumTime", "totalTime" (seconds), "sent" and "received".
class VNKPingDelegate {
public:
    virtual ~VNKPingDelegate() = default;

    virtual void pingGotResult(VNKPingItem* item, const QVariantMap& result) = 0;
    virtual void pingFailed(VNKPingItem* item, const QString& error) = 0;
    // The socket is open and the first request is about to leave.
    virtual void pingBegan(VNKPingItem* item) = 0;
    virtual void pingComplete(VNKPingItem* item, const QVariantMap& results) = 0;
};
