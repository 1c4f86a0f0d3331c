/*
 * Stands between the ping page and the item that does the work, and passes on reports only from
 * the item held in m_activeItem. Dropping an item silences it, while cancel() keeps it so that its
 * last report still gets through.
 */
#include "nettools/VNKPing.h"

#include <limits>

VNKPing& VNKPing::sharedPing() {
    static VNKPing* instance = [] {
        auto* ping = new VNKPing;
        ping->setPackets(std::numeric_limits<qint32>::max());
        return ping;
    }();
    return *instance;
}

VNKPing::~VNKPing() {
    dropActiveItem();
}

void VNKPing::ping(const QString& host) {
    // The new item gets copies of the settings below before it starts; later changes affect the
    // next run only.
    dropActiveItem();
    m_active = true;
    m_activeItem = std::make_shared<VNKPingItem>();
    m_activeItem->setDelegate(this);
    m_activeItem->setPacketsTotal(m_packets);
    m_activeItem->setTimeout(m_timeout);
    m_activeItem->setLogToConsole(m_logToConsole);
    m_activeItem->ping(host);
}

void VNKPing::cancel() {
    m_active = false;
    if (m_activeItem)
        m_activeItem->cancel();
}

void VNKPing::dropActiveItem() {
    if (!m_activeItem)
        return;
    // Cleared before cancelling, so reports already queued find no delegate.
    m_activeItem->setDelegate(nullptr);
    m_activeItem->cancel();
    m_activeItem.reset();
}

void VNKPing::pingGotResult(VNKPingItem* item, const QVariantMap& result) {
    if (isActiveItem(item) && m_delegate)
        m_delegate->pingGotResult(item, result);
}

void VNKPing::pingBegan(VNKPingItem* item) {
    if (isActiveItem(item) && m_delegate)
        m_delegate->pingBegan(item);
}

void VNKPing::pingFailed(VNKPingItem* item, const QString& error) {
    relayFinalReport(item, [&] { m_delegate->pingFailed(item, error); });
}

void VNKPing::pingComplete(VNKPingItem* item, const QVariantMap& results) {
    relayFinalReport(item, [&] { m_delegate->pingComplete(item, results); });
}

void VNKPing::relayFinalReport(VNKPingItem* item, const std::function<void()>& relay) {
    if (!isActiveItem(item))
        return;
    // Cleared before the relay: a delegate that calls ping() from its report sets it again, and
    // that must stand.
    m_active = false;
    // The delegate may start the next run from here: keep the reporting item until it returns.
    const std::shared_ptr<VNKPingItem> finished = m_activeItem;
    if (m_delegate)
        relay();
    // A different item here is a run the delegate has just started, which must be kept.
    if (m_activeItem == finished)
        m_activeItem.reset();
}
