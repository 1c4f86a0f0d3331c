/*
 * Classifies platform codes with a fixed switch; the history test checks 5 and 7 first, so for
 * them a false historySupport has no effect.
 */
#include "panels/PlatformFamily.h"

namespace PlatformFamily {

bool isFamily(int platform) {
    switch (platform) {
    case 2:
    case 3:
    case 4:
    case 6:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
        return true;
    default:
        return false;
    }
}

bool offersHistory(int platform, bool historySupport) {
    if (platform == 5 || platform == 7)
        return true;
    return isFamily(platform) && historySupport;
}

} // namespace PlatformFamily
