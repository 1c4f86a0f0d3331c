#pragma once

// The agents' platform codes fall in three groups: 5 and 7, which always keep history; the family of
// codes 2, 3, 4, 6 and 8 to 13, which keep it when the agent says so; and unknown codes, which never do.
namespace PlatformFamily {

inline constexpr int kPC = 5;
inline constexpr int kAIX = 6;

bool isFamily(int platform);
// Whether a panel offers its history graph for a server of this platform.
bool offersHistory(int platform, bool historySupport);

} // namespace PlatformFamily
