#pragma once

#include <QString>

// What an answer to a trace probe says: the marker shown beside its time and whether the trace may stop.
struct TraceMarking {
    enum class Outcome { Passed, Reached, Unreachable };

    QString marker;
    Outcome outcome = Outcome::Passed;

    bool operator==(const TraceMarking&) const = default;

    // Answer codes: -1 time exceeded, -2 echo reply, n > 0 unreachable with code n - 1. The time-to-live or
    // hop limit of the answer tells whether the destination itself answered from one hop away.
    static TraceMarking forIPv4(int answer, int timeToLive, int nextHopMtu);
    // Answer codes: -1 time exceeded, n > 0 unreachable with code n - 1.
    static TraceMarking forIPv6(int answer, int hopLimit);
};
