/*
 * Sets up how traffic samples are read and copies an interface's names and addresses out of a
 * report. The constructor's configuration assigns attribute names to the four slots, createItem
 * supplies the item type, and xmlUpdateItem fills its descriptive fields, which interfaceWithName
 * and ipAddress then rely on.
 */
#include "collectors/NetworkStatCollector.h"

#include "collectors/CollectorText.h"
#include "collectors/ItemLookup.h"

NetworkStatCollectorItem::NetworkStatCollectorItem()
    : StatCollectorItem(NetworkStatCollector::kSampleCount) {}

QString NetworkStatCollectorItem::ipAddress() const {
    if (!ipv4.isEmpty())
        return ipv4.first();
    if (!ipv6.isEmpty())
        return ipv6.first();
    return "";
}

QString NetworkStatCollectorItem::description() const {
    return "bsd = " + CollectorText::orNull(bsd) + ", uuid = " + CollectorText::orNull(key) +
           ", name = " + CollectorText::orNull(name) + ", status = " + QString::number(connectionstatus) +
           ", hardware = " + CollectorText::orNull(hardware);
}

NetworkStatCollector::NetworkStatCollector() : StatCollector(kStatType, kSampleCount, kStorageType) {
    CollectorConfig& config = mutableConfig();
    config.addSampleIDKeys = {"sample", "id"};
    // A short and a long spelling share a slot, so d="5" and download="5" both fill slot 0.
    config.addSampleMap = {{"d", 0}, {"download", 0}, {"u", 1}, {"upload", 1}, {"d_raw", 2}, {"u_raw", 3}};
    config.itemAttributeKeys = {"uuid"};
    config.itemAttributeOverideKey = "_all";
}

std::shared_ptr<StatCollectorItem> NetworkStatCollector::createItem() const {
    return std::make_shared<NetworkStatCollectorItem>();
}

void NetworkStatCollector::xmlUpdateItem(StatCollectorItem& item, const XmlAttributes& attributes,
                                         qint64 mode) {
    // Reports of another storage mode leave the descriptive fields as they are.
    if (mode != 0)
        return;
    auto& interface = static_cast<NetworkStatCollectorItem&>(item);
    if (attributes.contains("name"))
        attributes.assignString("name", interface.name);
    else
        interface.name = QStringLiteral("All Interfaces");
    const std::optional<std::string_view> addresses = attributes.value("ip");
    if (addresses && !CollectorText::holdsEveryPiece(*addresses, interface.ipv4, interface.ipv6)) {
        QStringList v4;
        QStringList v6;
        for (const QString& address : attributes.string("ip").split(','))
            (address.contains(':') ? v6 : v4).append(address);
        // Appending only what is missing keeps the earlier order, so ipAddress goes on answering
        // with the same first address.
        CollectorText::appendMissing(interface.ipv4, v4);
        CollectorText::appendMissing(interface.ipv6, v6);
    }
    attributes.assignString("mac", interface.mac);
    attributes.assignString("bsd", interface.bsd);
}

std::shared_ptr<NetworkStatCollectorItem> NetworkStatCollector::interfaceWithName(const QString& bsd) const {
    return ItemLookup::itemWithBSD<NetworkStatCollectorItem>(*this, bsd, ItemLookup::Temporary::Include);
}
