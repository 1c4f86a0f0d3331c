#pragma once

#include "collectors/StatCollector.h"

#include <QStringList>

// One network interface, or the aggregate of all of them (key "_all").
class NetworkStatCollectorItem : public StatCollectorItem {
public:
    NetworkStatCollectorItem();

    // As the agent sent it (entities not replaced); "All Interfaces" for the aggregate.
    QString name;
    QString bsd;
    QString mac;
    // Addresses in the order they first arrived; never removed.
    QStringList ipv4;
    QStringList ipv6;
    // Not reported by the agent's replies; null and 0 here unless set in code.
    QString hardware;
    qint64 connectionstatus = 0;

    // The first IPv4 address, else the first IPv6 address, else "".
    QString ipAddress() const;
    QString description() const;
};

// Traffic per interface: download and upload rates in bytes per second (slots 0 and 1) and their raw
// figures (slots 2 and 3), kept in the items' rings.
class NetworkStatCollector : public StatCollector {
public:
    static constexpr const char* kStatType = "network";
    static constexpr int kSampleCount = 4;
    static constexpr int kStorageType = 2;

    NetworkStatCollector();

    void xmlUpdateItem(StatCollectorItem& item, const XmlAttributes& attributes, qint64 mode) override;

    // The first interface, temporary ones included, with that BSD name; null when none.
    std::shared_ptr<NetworkStatCollectorItem> interfaceWithName(const QString& bsd) const;

protected:
    std::shared_ptr<StatCollectorItem> createItem() const override;
};
