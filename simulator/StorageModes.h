#pragma once

#include <QtGlobal>

#include <array>
#include <cmath>

// The eight time scales of the agent's sample rings. A sample's identifier counts slots of its scale since
// 1970, so identifiers grow by one per slot, agree between connections and survive a restart of the agent.
namespace StorageModes {

constexpr int count = 8;
constexpr std::array<qint64, count> secondsPerSlot = {1, 6, 144, 1008, 4320, 12960, 25920, 52560};
// Samples the agent keeps per scale: what a client's graph draws.
constexpr qint64 ringSlots = 600;

inline bool isValid(qint64 mode) {
    return mode >= 0 && mode < count;
}
inline qint64 newestIdentifier(int mode, double now) {
    return static_cast<qint64>(std::floor(now / double(secondsPerSlot[mode])));
}
inline double timeOfIdentifier(int mode, qint64 identifier) {
    return double(identifier * secondsPerSlot[mode]);
}

// The kept samples of a scale that are newer than the identifier a client holds: [first, newest].
struct Window {
    qint64 first;
    qint64 newest;
    qint64 count() const { return newest >= first ? newest - first + 1 : 0; }
};
inline Window newerThan(int mode, double held, double now) {
    const qint64 newest = newestIdentifier(mode, now);
    const qint64 oldestKept = newest - ringSlots + 1;
    if (!(held < double(newest)))
        return {newest + 1, newest};
    return {held >= double(oldestKept) ? qint64(held) + 1 : oldestKept, newest};
}

} // namespace StorageModes
