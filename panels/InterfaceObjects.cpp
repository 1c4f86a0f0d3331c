#include "panels/InterfaceObjects.h"

#include <QList>

InterfaceObjects::~InterfaceObjects() {
    clear();
}

void InterfaceObjects::insert(const QString& key, QObject* object) {
    m_objects.insert(key, object);
}

void InterfaceObjects::clear() {
    QList<QPointer<QObject>> roots;
    for (const QPointer<QObject>& object : std::as_const(m_objects)) {
        if (object && !object->parent())
            roots.append(object);
    }
    m_objects.clear();
    // Deleting one root may delete another (a page deletes its root view).
    for (const QPointer<QObject>& root : roots)
        delete root.data();
}
