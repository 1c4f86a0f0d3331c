/*
 * Keeps a total and two lists in step with what the rings hold, and passes each change of the
 * total on to the budget, if there is one. A ring is listed exactly while it holds bytes, so its
 * entry is a valid iterator only then.
 */
#include "collectors/SampleRingAccount.h"

#include "collectors/SampleBudget.h"
#include "collectors/SampleRing.h"

void SampleRingAccount::setBudget(SampleBudget* budget) {
    if (m_budget)
        m_budget->count(-m_held);
    m_budget = budget;
    if (m_budget)
        m_budget->count(m_held);
}

void SampleRingAccount::count(qint64 bytes) {
    m_held += bytes;
    if (m_budget)
        m_budget->count(bytes);
}

// The mode must not change while a ring is listed, or erase() would get an iterator of the other
// list; SampleRing::load() leaves the account first.
SampleRingAccount::Rings& SampleRingAccount::listOf(const SampleRing& ring) {
    return ring.mode() == 0 ? m_live : m_history;
}

void SampleRingAccount::add(SampleRing& ring, Rings::iterator& entry) {
    // Starting from 0 counts all that the ring already holds.
    ringChanged(ring, 0, entry);
}

void SampleRingAccount::remove(SampleRing& ring, Rings::iterator& entry) {
    const qint64 held = ring.heldBytes();
    if (held == 0)
        return;
    count(-held);
    listOf(ring).erase(entry);
}

void SampleRingAccount::ringChanged(SampleRing& ring, qint64 before, Rings::iterator& entry) {
    const qint64 now = ring.heldBytes();
    count(now - before);
    if (before == 0 && now > 0) {
        Rings& list = listOf(ring);
        entry = list.insert(list.end(), &ring);
    } else if (before > 0 && now == 0) {
        listOf(ring).erase(entry);
    }
}
