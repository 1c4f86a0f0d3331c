#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

// The views, pages and graph items of a panel, found by short keys ("h-vc", "h-graph", "user"...). The map
// only finds them: views belong to the views they stand in, and what stands nowhere (a page, a page's
// root view, a tile taken out of its column) is deleted when the map is cleared.
class InterfaceObjects {
public:
    InterfaceObjects() = default;
    ~InterfaceObjects();
    InterfaceObjects(const InterfaceObjects&) = delete;
    InterfaceObjects& operator=(const InterfaceObjects&) = delete;

    void insert(const QString& key, QObject* object);
    bool contains(const QString& key) const { return value(key) != nullptr; }
    bool isEmpty() const { return m_objects.isEmpty(); }
    // Nothing for a key that holds nothing, an object that has gone or one of another class.
    QObject* value(const QString& key) const { return m_objects.value(key); }
    template <class T> T* get(const QString& key) const { return qobject_cast<T*>(value(key)); }

    void clear();

private:
    QHash<QString, QPointer<QObject>> m_objects;
};
