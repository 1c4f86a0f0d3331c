/*
 * Holds a running byte total against a bound and, when a request does not fit, has the registered
 * collectors release rings, the least needed standing first. Nothing is reserved by makeRoom():
 * the total moves only through count(). A refusal is reported once, until the last collector is
 * removed.
 */
#include "collectors/SampleBudget.h"

#include "collectors/StatCollector.h"

#include <algorithm>
#include <utility>

SampleBudget::SampleBudget(Delegate& delegate, qint64 bound) : m_delegate(delegate), m_bound(bound) {}

SampleBudget::~SampleBudget() {
    // Collectors that outlive the server (a graph may hold one a little longer) count nowhere.
    for (StatCollector* collector : std::vector<StatCollector*>(m_collectors))
        collector->setSampleBudget(nullptr);
}

void SampleBudget::add(StatCollector* collector) {
    if (std::find(m_collectors.begin(), m_collectors.end(), collector) == m_collectors.end())
        m_collectors.push_back(collector);
}

void SampleBudget::remove(StatCollector* collector) {
    std::erase(m_collectors, collector);
    // A new connection's collectors may say it again.
    if (m_collectors.empty())
        m_dropReported = false;
}

bool SampleBudget::makeRoom(qint64 bytes, Standing standing) {
    for (int lower = 0; lower < int(standing) && !hasRoom(bytes); ++lower) {
        for (StatCollector* collector : m_collectors) {
            if (hasRoom(bytes))
                break;
            // The shortfall is worked out anew for each collector: with a bound of 100, 90 held
            // and 30 wanted, the first is asked for 20; if it frees 15, the next is asked for 5.
            collector->releaseRings(Standing(lower), m_held + bytes - m_bound);
        }
    }
    if (hasRoom(bytes))
        return true;
    if (!std::exchange(m_dropReported, true))
        m_delegate.sampleBudgetDroppedSamples();
    return false;
}
