#pragma once

#include <avahi-common/watch.h>

// Avahi's main-loop hooks served by the Qt event loop of the thread that made this object: a watch is a
// pair of socket notifiers, a timeout a single-shot timer. Every Avahi object made with api() must be
// freed before this object goes.
class QtAvahiPoll {
public:
    QtAvahiPoll();
    QtAvahiPoll(const QtAvahiPoll&) = delete;
    QtAvahiPoll& operator=(const QtAvahiPoll&) = delete;

    const AvahiPoll* api() const { return &m_api; }

private:
    AvahiPoll m_api;
};
