#pragma once

#include "kit/ZADWindowDelegate.h"

#include <vector>

// Hands each delegate message first to the window itself, then to the delegate the program set. A message
// that comes back into the chain while it is being handed on (a delegate that resizes the window from its
// resize message) is dropped, so the chain never recurses.
class ZADWindowDelegateProxy {
public:
    using Message = void (ZADWindowDelegate::*)(ZADWindow*);

    ZADWindowDelegate* firstDelegate = nullptr;
    ZADWindowDelegate* secondaryDelegate = nullptr;

    void forward(Message message, ZADWindow* window);

private:
    // The messages being handed on, innermost last.
    std::vector<Message> m_inFlight;
};
