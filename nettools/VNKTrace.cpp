/*
 * Holds one network item at a time in m_activeItem and lets only that item's reports through.
 * trace() first stores a family look-up there, which familyFound() swaps for the IPv4 or IPv6 run;
 * trace6() goes straight to the run. Reports are matched by pointer in passesOn(), so one from an
 * item already replaced is dropped. A new trace, cancel() and the destructor all clear the old
 * item through dropActiveItem().
 */
#include "nettools/VNKTrace.h"

#include "nettools/TraceFamilyLookup.h"
#include "nettools/VNKTraceItem.h"
#include "nettools/VNKTraceItem6.h"

// Created on the first call and not deleted at program exit, so its destructor does not run then.
VNKTrace& VNKTrace::sharedTrace() {
    static VNKTrace* instance = new VNKTrace;
    return *instance;
}

VNKTrace::~VNKTrace() {
    dropActiveItem();
}

void VNKTrace::trace(const QString& host) {
    dropActiveItem();
    m_active = true;
    // The resolver may take its time: the family is found off the main thread.
    auto lookup = std::make_shared<TraceFamilyLookup>();
    lookup->setCallback([this](TraceFamilyLookup* found, bool ipv6Only) { familyFound(found, ipv6Only); });
    // Stored before lookUp() starts, because familyFound() ignores a look-up that is not the
    // active item.
    m_activeItem = lookup;
    lookup->lookUp(host);
}

void VNKTrace::trace6(const QString& host) {
    dropActiveItem();
    m_active = true;
    auto item = std::make_shared<VNKTraceItem6>();
    item->setDelegate(this);
    startRun(item, host);
}

void VNKTrace::familyFound(TraceFamilyLookup* lookup, bool ipv6Only) {
    if (!isActiveItem(lookup))
        return;
    std::shared_ptr<TraceRun> run;
    if (ipv6Only) {
        auto item = std::make_shared<VNKTraceItem6>();
        item->setDelegate(this);
        run = item;
    } else {
        auto item = std::make_shared<VNKTraceItem>();
        item->setDelegate(this);
        run = item;
    }
    startRun(run, lookup->host());
}

// The run must be the active item before it starts, or passesOn() would drop its first reports.
void VNKTrace::startRun(std::shared_ptr<TraceRun> run, const QString& host) {
    run->setLogToConsole(m_logToConsole);
    m_activeItem = run;
    run->trace(host);
}

void VNKTrace::cancel() {
    m_active = false;
    dropActiveItem();
}

bool VNKTrace::isActiveItem(const NetworkRun* item) const {
    return item && item == m_activeItem.get();
}

void VNKTrace::dropActiveItem() {
    if (!m_activeItem)
        return;
    // The setters belong to the concrete types, hence the casts. Detaching comes before cancel(),
    // so that a report the run has already posted finds no delegate.
    if (auto* lookup = dynamic_cast<TraceFamilyLookup*>(m_activeItem.get()))
        lookup->setCallback({});
    else if (auto* item = dynamic_cast<VNKTraceItem*>(m_activeItem.get()))
        item->setDelegate(nullptr);
    else if (auto* item6 = dynamic_cast<VNKTraceItem6*>(m_activeItem.get()))
        item6->setDelegate(nullptr);
    m_activeItem->cancel();
    m_activeItem.reset();
}

// The callers ask this before they test the delegate, so m_active ends with the last report even
// when no delegate is set. The finished run stays in m_activeItem until the next trace or
// cancel().
bool VNKTrace::passesOn(const NetworkRun* item, bool finalReport) {
    if (!isActiveItem(item))
        return false;
    if (finalReport)
        m_active = false;
    return true;
}

void VNKTrace::traceGotHopResult(VNKTraceItem* item, const QVariantMap& record) {
    if (passesOn(item, false) && m_delegate)
        m_delegate->traceGotHopResult(item, record);
}

void VNKTrace::traceBegan(VNKTraceItem* item) {
    if (passesOn(item, false) && m_delegate)
        m_delegate->traceBegan(item);
}

void VNKTrace::traceFailed(VNKTraceItem* item, const QString& error) {
    if (passesOn(item, true) && m_delegate)
        m_delegate->traceFailed(item, error);
}

void VNKTrace::traceComplete(VNKTraceItem* item) {
    if (passesOn(item, true) && m_delegate)
        m_delegate->traceComplete(item);
}

void VNKTrace::trace6GotHopResult(VNKTraceItem6* item, const QVariantMap& record) {
    if (passesOn(item, false) && m_delegate6)
        m_delegate6->trace6GotHopResult(item, record);
}

void VNKTrace::traceBegan6(VNKTraceItem6* item) {
    if (passesOn(item, false) && m_delegate6)
        m_delegate6->traceBegan6(item);
}

void VNKTrace::traceFailed6(VNKTraceItem6* item, const QString& error) {
    if (passesOn(item, true) && m_delegate6)
        m_delegate6->traceFailed6(item, error);
}

void VNKTrace::traceComplete6(VNKTraceItem6* item) {
    if (passesOn(item, true) && m_delegate6)
        m_delegate6->traceComplete6(item);
}
