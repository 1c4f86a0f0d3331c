#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

// Named notifications without object or payload, delivered at once on the posting thread. An observer is
// a QObject: its handlers go away with it.
class NotificationCenter {
public:
    static NotificationCenter& defaultCenter();

    void addObserver(QObject* observer, const QString& name, std::function<void()> handler);
    void removeObserver(QObject* observer);
    void removeObserver(QObject* observer, const QString& name);
    void postNotificationName(const QString& name);

private:
    struct Registration {
        QPointer<QObject> observer;
        QString name;
        std::function<void()> handler;
        quint64 serial;
    };

    std::vector<Registration> m_registrations;
    quint64 m_nextSerial = 0;
    // Holds the connections to the observers' destruction, so that none outlives the center.
    QObject m_context;
};
