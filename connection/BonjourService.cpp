/*
 * Keeps a service's identity apart from what it resolved to: setResolved() can replace host, port
 * and addresses without changing how two services compare.
 */
#include "connection/BonjourService.h"

BonjourService::BonjourService(const QString& name, const QString& type, const QString& domain)
    : m_name(name)
    , m_type(type)
    , m_domain(domain) {}

void BonjourService::setResolved(const QString& hostName, quint16 port,
                                 const QList<SocketAddress>& addresses) {
    m_hostName = hostName;
    m_port = port;
    m_addresses = addresses;
}

QString BonjourService::txtText(const QString& key) const {
    const QVariant value = m_txtRecord.value(key);
    // A key the record lacks answers a null text; a value it has is read as UTF-8.
    return !value.isValid() ? QString() : QString::fromUtf8(value.toByteArray());
}

bool BonjourService::operator==(const BonjourService& other) const {
    return m_name == other.m_name && m_type == other.m_type && m_domain == other.m_domain;
}
