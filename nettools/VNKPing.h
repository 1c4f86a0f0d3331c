#pragma once

#include "nettools/VNKPingDelegate.h"
#include "nettools/VNKPingItem.h"

#include <functional>
#include <memory>

// The ping tool's front object: starts one run per request and relays the reports of the active run to its
// own delegate (the ping page), so that reports of an abandoned run never reach the page. Used on the main
// thread only.
class VNKPing : public VNKPingDelegate {
public:
    // The program's one instance: its runs go on until they are cancelled.
    static VNKPing& sharedPing();

    VNKPing() = default;
    // Cancels the active run, which then reports to nobody.
    ~VNKPing() override;
    VNKPing(const VNKPing&) = delete;
    VNKPing& operator=(const VNKPing&) = delete;

    VNKPingDelegate* delegate() const { return m_delegate; }
    void setDelegate(VNKPingDelegate* delegate) { m_delegate = delegate; }
    const std::shared_ptr<VNKPingItem>& activeItem() const { return m_activeItem; }
    bool logToConsole() const { return m_logToConsole; }
    void setLogToConsole(bool log) { m_logToConsole = log; }
    // Requests per run.
    qint64 packets() const { return m_packets; }
    void setPackets(qint64 packets) { m_packets = packets; }
    // How long each run waits for each reply, and so the time between its requests.
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    // Whether a run is under way, as far as the page is concerned.
    bool active() const { return m_active; }

    // Starts a run with the host; a run still active is cancelled and dropped first.
    void ping(const QString& host);
    // Stops the active run; its statistics (or its failure) still reach the delegate.
    void cancel();

    void pingGotResult(VNKPingItem* item, const QVariantMap& result) override;
    void pingFailed(VNKPingItem* item, const QString& error) override;
    void pingBegan(VNKPingItem* item) override;
    void pingComplete(VNKPingItem* item, const QVariantMap& results) override;

private:
    bool isActiveItem(const VNKPingItem* item) const { return item && item == m_activeItem.get(); }
    void dropActiveItem();
    // Passes a run's last report on and forgets the run.
    void relayFinalReport(VNKPingItem* item, const std::function<void()>& relay);

    VNKPingDelegate* m_delegate = nullptr;
    std::shared_ptr<VNKPingItem> m_activeItem;
    bool m_logToConsole = false;
    qint64 m_packets = 4;
    std::chrono::milliseconds m_timeout{1000};
    bool m_active = false;
};
