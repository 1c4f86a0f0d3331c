#pragma once

#include <QtGlobal>

#include <list>

class SampleBudget;
class SampleRing;

// What the rings of one collector and of its items hold, counted against the server's budget, with the
// rings that hold anything, live and history apart, in the order they came to: the rings that the budget
// may release. Rings tell it of every change of what they hold.
class SampleRingAccount {
public:
    using Rings = std::list<SampleRing*>;

    SampleRingAccount() = default;
    SampleRingAccount(const SampleRingAccount&) = delete;
    SampleRingAccount& operator=(const SampleRingAccount&) = delete;

    SampleBudget* budget() const { return m_budget; }
    // Moves what the rings hold from the budget counted so far to this one (none: counted nowhere).
    void setBudget(SampleBudget* budget);
    qint64 held() const { return m_held; }

    const Rings& live() const { return m_live; }
    const Rings& history() const { return m_history; }

    // A ring and what it holds come and go; `entry` is where the ring is listed while it holds anything.
    void add(SampleRing& ring, Rings::iterator& entry);
    void remove(SampleRing& ring, Rings::iterator& entry);
    // What the ring holds went from `before` to what it holds now: it is listed while that is not nothing.
    void ringChanged(SampleRing& ring, qint64 before, Rings::iterator& entry);

private:
    void count(qint64 bytes);
    Rings& listOf(const SampleRing& ring);

    SampleBudget* m_budget = nullptr;
    qint64 m_held = 0;
    Rings m_live;
    Rings m_history;
};
