/*
 * Keeps the registrations in one list, in the order they were added, and a post runs the handlers
 * registered for its name in that order. Each registration carries its own serial, which finds it
 * again after a handler has changed the list.
 */
#include "platform/NotificationCenter.h"

#include <algorithm>

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

void NotificationCenter::addObserver(QObject* observer, const QString& name, std::function<void()> handler) {
    const bool known = std::any_of(m_registrations.begin(), m_registrations.end(),
                                   [observer](const Registration& r) { return r.observer == observer; });
    // One connection is enough for all of an observer's names, since it drops every registration
    // of that observer.
    if (!known)
        QObject::connect(observer, &QObject::destroyed, &m_context,
                         [this, observer] { removeObserver(observer); });
    m_registrations.push_back({observer, name, std::move(handler), m_nextSerial++});
}

void NotificationCenter::removeObserver(QObject* observer) {
    // By the time `destroyed` is emitted the QPointers to the object read null, so then it is the
    // second test that finds its registrations.
    std::erase_if(m_registrations,
                  [observer](const Registration& r) { return r.observer == observer || !r.observer; });
}

void NotificationCenter::removeObserver(QObject* observer, const QString& name) {
    std::erase_if(m_registrations, [&](const Registration& r) {
        return (r.observer == observer && r.name == name) || !r.observer;
    });
}

void NotificationCenter::postNotificationName(const QString& name) {
    // Handlers may add or remove observers: walk a snapshot of the serials and re-check each before calling.
    std::vector<quint64> serials;
    for (const Registration& r : m_registrations)
        if (r.name == name)
            serials.push_back(r.serial);
    for (quint64 serial : serials) {
        auto it = std::find_if(m_registrations.begin(), m_registrations.end(),
                               [serial](const Registration& r) { return r.serial == serial; });
        if (it == m_registrations.end() || !it->observer)
            continue;
        // Called through a copy: the handler may remove its own registration or make the vector
        // grow, and the stored function would go away while running.
        std::function<void()> handler = it->handler;
        handler();
    }
}
