#pragma once

#include "connection/SocketAddress.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

#include <memory>

// A service announced on the local network. The same name, type and domain seen on several interfaces
// and protocols is one service. Filled in as it is resolved and as its TXT record arrives.
class BonjourService {
public:
    BonjourService(const QString& name, const QString& type, const QString& domain);

    QString name() const { return m_name; }
    QString type() const { return m_type; }
    QString domain() const { return m_domain; }

    QString hostName() const { return m_hostName; }
    quint16 port() const { return m_port; }
    // An IPv6 link-local address carries the interface it was found on as its scope.
    QList<SocketAddress> addresses() const { return m_addresses; }
    void setResolved(const QString& hostName, quint16 port, const QList<SocketAddress>& addresses);

    // Each key with its bytes, or with a null QVariant when the record gives the key without "=".
    QVariantMap txtRecord() const { return m_txtRecord; }
    void setTxtRecord(const QVariantMap& record) { m_txtRecord = record; }
    // The key's value as UTF-8 text; a null text when the key is missing or has no value.
    QString txtText(const QString& key) const;

    // The same service: the same name, type and domain.
    bool operator==(const BonjourService& other) const;

private:
    QString m_name;
    QString m_type;
    QString m_domain;
    QString m_hostName;
    quint16 m_port = 0;
    QList<SocketAddress> m_addresses;
    QVariantMap m_txtRecord;
};

// Server settings carry the service of a Bonjour server in a QVariant.
Q_DECLARE_METATYPE(std::shared_ptr<BonjourService>)
