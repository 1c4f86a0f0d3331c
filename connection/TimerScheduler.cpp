#include "connection/TimerScheduler.h"

#include "connection/ScheduledTimer.h"
#include "platform/ThreadApplication.h"

#include <limits>

namespace {

using Milliseconds = std::chrono::milliseconds;

// Qt counts an interval in milliseconds of an int; a later due time is armed for as long and armed again.
Milliseconds waitUntil(TimerScheduler::Clock::time_point due) {
    const auto wait = std::chrono::ceil<Milliseconds>(due - TimerScheduler::Clock::now());
    return std::clamp(wait, Milliseconds(0), Milliseconds(std::numeric_limits<int>::max()));
}

} // namespace

TimerScheduler& TimerScheduler::forThisThread() {
    thread_local TimerScheduler scheduler;
    return scheduler;
}

TimerScheduler::~TimerScheduler() {
    for (const Entry& entry : m_heap)
        entry.timer->m_slot = ScheduledTimer::notScheduled;
    delete m_timer.data();
}

void TimerScheduler::add(Clock::time_point due, ScheduledTimer* timer) {
    m_heap.push_back({});
    siftUp(m_heap.size() - 1, {due, m_started++, timer});
    if (timer->m_slot == 0 || !m_timer || !m_timer->isActive())
        armFor(due);
}

// The Qt timer is left armed: firing early finds nothing due and arms for what is.
void TimerScheduler::remove(ScheduledTimer* timer) {
    removeAt(timer->m_slot);
}

void TimerScheduler::removeAt(std::size_t slot) {
    m_heap[slot].timer->m_slot = ScheduledTimer::notScheduled;
    const Entry last = m_heap.back();
    m_heap.pop_back();
    if (slot == m_heap.size())
        return;
    if (slot > 0 && last < m_heap[(slot - 1) / 2])
        siftUp(slot, last);
    else
        siftDown(slot, last);
}

void TimerScheduler::place(std::size_t slot, const Entry& entry) {
    m_heap[slot] = entry;
    entry.timer->m_slot = slot;
}

void TimerScheduler::siftUp(std::size_t slot, const Entry& entry) {
    while (slot > 0) {
        const std::size_t parent = (slot - 1) / 2;
        if (!(entry < m_heap[parent]))
            break;
        place(slot, m_heap[parent]);
        slot = parent;
    }
    place(slot, entry);
}

void TimerScheduler::siftDown(std::size_t slot, const Entry& entry) {
    const std::size_t size = m_heap.size();
    for (std::size_t child = 2 * slot + 1; child < size; child = 2 * slot + 1) {
        if (child + 1 < size && m_heap[child + 1] < m_heap[child])
            ++child;
        if (!(m_heap[child] < entry))
            break;
        place(slot, m_heap[child]);
        slot = child;
    }
    place(slot, entry);
}

void TimerScheduler::armFor(Clock::time_point due) {
    if (!m_timer) {
        m_timer = new QTimer(ThreadApplication::parentForThisThread());
        m_timer->setSingleShot(true);
        m_timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_timer.data(), &QTimer::timeout, m_timer.data(), [this] { fire(); });
    } else if (m_timer->isActive() && m_armedFor <= due) {
        // It fires first anyway, and fire() then arms for what is due: this saves a restart of the Qt timer
        // for each zero interval started behind another (two for each request).
        return;
    }
    m_armedFor = due;
    m_timer->start(waitUntil(due));
}

void TimerScheduler::fire() {
    const Clock::time_point now = Clock::now();
    // Timers started by the callbacks wait for a later pass, even with an interval of zero.
    const quint64 startedBefore = m_started;
    while (!m_heap.empty() && m_heap.front().due <= now && m_heap.front().order < startedBefore) {
        ScheduledTimer* timer = m_heap.front().timer;
        removeAt(0);
        // Armed for what remains, due already or not, so that a callback running an event loop of its own
        // (a modal dialog) does not hold the schedule.
        if (!m_heap.empty())
            armFor(m_heap.front().due);
        timer->expire();
    }
    if (m_heap.empty()) {
        m_timer->stop();
        return;
    }
    const Clock::time_point next = m_heap.front().due;
    // Armed for a timer that has fired since: armed again for the next.
    if (m_armedFor < next)
        m_timer->stop();
    armFor(next);
}
