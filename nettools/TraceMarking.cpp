/*
 * Translates a probe's numeric answer into a marker and an outcome. Unreachable codes arrive
 * raised by one, so both functions subtract one before choosing.
 */
#include "nettools/TraceMarking.h"

namespace {

constexpr int kEchoReply = -2;

TraceMarking reached(int timeToLive) {
    // An answer with time-to-live 1 is marked "!", one with 64 gets no marker.
    return {timeToLive <= 1 ? QStringLiteral("!") : QString(), TraceMarking::Outcome::Reached};
}

TraceMarking unreachable(const QString& marker) {
    return {marker, TraceMarking::Outcome::Unreachable};
}

} // namespace

TraceMarking TraceMarking::forIPv4(int answer, int timeToLive, int nextHopMtu) {
    if (answer == kEchoReply)
        return reached(timeToLive);
    if (answer <= 0)
        return {};
    switch (const int code = answer - 1) {
    case 0:
        return unreachable("!N");
    case 1:
        return unreachable("!H");
    // The destination itself refuses a protocol, so this counts as arrival.
    case 2:
        return {"!P", Outcome::Reached};
    case 3:
        return reached(timeToLive);
    case 4:
        // Answer 5 with a next-hop MTU of 1400 gives "!F-1400".
        return unreachable(QString("!F-%1").arg(nextHopMtu));
    case 5:
        return unreachable("!S");
    case 13:
        return unreachable("!X");
    case 14:
        return unreachable("!V");
    case 15:
        return unreachable("!C");
    default:
        // Answer 10 gives " !<9>"; the marker brings its own leading space, which
        // TraceRun::answerRecord() does not double.
        return unreachable(QString(" !<%1>").arg(code));
    }
}

TraceMarking TraceMarking::forIPv6(int answer, int hopLimit) {
    if (answer <= 0)
        return {};
    switch (answer - 1) {
    case 0:
        return unreachable("!N");
    case 1:
        return unreachable("!P");
    case 2:
        return unreachable("!S");
    case 3:
        return unreachable("!A");
    case 4:
        return reached(hopLimit);
    default:
        return {};
    }
}
