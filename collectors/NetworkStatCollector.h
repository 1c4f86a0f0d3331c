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

    // The first IPv4 address, else the first IPv6 address, else "".
    QString ipAddress() const;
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

protected:
    std::shared_ptr<StatCollectorItem> createItem() const override;
};
