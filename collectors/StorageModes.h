#pragma once

#include <QtGlobal>

#include <array>

// The eight time scales every ring, panel and graph shares: mode 0 is live, modes 1 to 7 are the history
// scales behind the graph tabs.
namespace StorageModes {

inline constexpr int kCount = 8;
inline constexpr int kRingSlots = 602;
inline constexpr int kGraphSlots = 600;
inline constexpr int kMaxValues = 19;

inline constexpr std::array<qint64, kCount> kSecondsPerSlot{1, 6, 144, 1008, 4320, 12960, 25920, 52560};
// The mode whose samples a history mode averages.
inline constexpr std::array<qint64, kCount> kHistoryIndex{0, 0, 1, 1, 2, 2, 2, 2};

constexpr bool isValid(qint64 mode) {
    return mode >= 0 && mode < kCount;
}
constexpr bool isValidSlot(qint64 slot) {
    return slot >= 0 && slot < kRingSlots;
}

} // namespace StorageModes
