#pragma once

#include "nettools/VNKPingDelegate.h"
#include "tools/NetworkToolPage.h"

class VNKPing;

// The ping page: runs the front object's pings and prints each reply or time-out as a numbered line, a
// failure as a warning, and at the end the run's statistics.
class PingController : public NetworkToolPage, public VNKPingDelegate {
    Q_OBJECT
public:
    // The page becomes the front object's delegate until it goes; its history is kept under "pinghistory".
    PingController(VNKPing& ping, UserDefaults& defaults);
    ~PingController() override;

    // The button.
    void ping() { run(); }
    void cancel() override;
    bool isRunning() const override;

    void pingGotResult(VNKPingItem* item, const QVariantMap& result) override;
    void pingFailed(VNKPingItem* item, const QString& error) override;
    void pingBegan(VNKPingItem* item) override;
    void pingComplete(VNKPingItem* item, const QVariantMap& results) override;

protected:
    void cancelQuietly() override;
    void start(const QString& host) override;

private:
    VNKPing& m_ping;
};
