#pragma once

#include "panels/InterfaceObjects.h"

#include <QString>

// The base of the objects a panel keeps per collector item (a volume, a disk, an interface, a sensor): the
// views made for the item, found by short keys as a panel finds its own.
class StatInterfaceItem {
public:
    StatInterfaceItem() = default;
    virtual ~StatInterfaceItem() = default;
    StatInterfaceItem(const StatInterfaceItem&) = delete;
    StatInterfaceItem& operator=(const StatInterfaceItem&) = delete;

    InterfaceObjects& interfaceObjects() { return m_interfaceObjects; }
    template <class T> T* object(const QString& key) const { return m_interfaceObjects.get<T>(key); }
    // Some view has been made: without one there is nothing to update.
    bool hasViews() const { return !m_interfaceObjects.isEmpty(); }

    // Forgets the views; those that stand nowhere are deleted.
    virtual void cleanup() { m_interfaceObjects.clear(); }

private:
    InterfaceObjects m_interfaceObjects;
};
