/*
 * Calls up to two delegates in order, keeping a stack of the messages under way; a different
 * message may still nest.
 */
#include "kit/ZADWindowDelegateProxy.h"

#include <algorithm>

void ZADWindowDelegateProxy::forward(Message message, ZADWindow* window) {
    if (std::find(m_inFlight.begin(), m_inFlight.end(), message) != m_inFlight.end())
        return;
    m_inFlight.push_back(message);
    if (firstDelegate)
        (firstDelegate->*message)(window);
    if (secondaryDelegate)
        (secondaryDelegate->*message)(window);
    m_inFlight.pop_back();
}
