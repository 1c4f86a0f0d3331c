#pragma once

#include "connection/ScheduledTimer.h"

#include <chrono>
#include <functional>

// The time-out of the packet in progress on one side of a socket. Its timer is re-armed only when a
// packet's deadline comes before the moment the timer fires anyway: a steady stream of packets with the
// same time-out costs no timer per packet. A firing before the deadline of the packet in progress waits on
// for the rest; a firing without a packet in progress does nothing.
class PacketTimeout {
public:
    explicit PacketTimeout(std::function<void()> expired);

    // The interval of a time-out of so many seconds, bounded by what a timer takes.
    static std::chrono::milliseconds interval(double seconds);

    // A packet begins; negative seconds: it has no time-out.
    void start(double seconds);
    // The packet in progress ended: its time-out no longer applies.
    void finish();
    // No packet is in progress and none will come: the timer stops too.
    void cancel();

private:
    void fired();

    ScheduledTimer m_timer;
    ScheduledTimer::Clock::time_point m_deadline;
    bool m_pending = false;
    std::function<void()> m_expired;
};
