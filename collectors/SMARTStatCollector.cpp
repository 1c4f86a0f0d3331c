/*
 * Holds each drive's identity, health flag and attributes, and presents them all as nested maps of
 * text. xmlUpdateItem copies the model, BSD name and health flag from a report, whatever its
 * storage mode. Attributes are made on demand by attributeWithID, and temperature and overview
 * read them from the same map.
 */
#include "collectors/SMARTStatCollector.h"

#include "collectors/CollectorText.h"
#include "collectors/ItemLookup.h"
#include "platform/CFormat.h"
#include "platform/LenientNumbers.h"

#include <QVariantList>

SMARTStatCollectorItem::SMARTStatCollectorItem() : StatCollectorItem(SMARTStatCollector::kSampleCount) {}

SMARTStatCollectorAttribute* SMARTStatCollectorItem::attributeWithID(int32_t attributeID) {
    if (attributeID == 0)
        return nullptr;
    // try_emplace leaves an existing attribute and its reading alone and makes one only for a new
    // number. The returned pointer stays valid while the entry exists, because std::map does not
    // move its elements when others are added.
    return &attributes.try_emplace(QString::number(attributeID), attributeID).first->second;
}

QString SMARTStatCollectorItem::temperature() const {
    // An NVMe drive answers with its own figure even when that is 0; the attributes are not
    // consulted.
    if (nvme)
        return QString::number(nvmeTemperature);
    // The order sets the preference: if 194 reads "36", 190 is not looked at; if 194 reads "128"
    // and 190 reads "41", the answer is "41".
    for (const char* key : {"194", "190"}) {
        const auto found = attributes.find(key);
        if (found != attributes.end() && LenientNumbers::toInt32(found->second.value) != 128)
            return found->second.value;
    }
    return {};
}

QString SMARTStatCollectorItem::description() const {
    return "bsd = " + CollectorText::orNull(bsd) + ", serial = " + CollectorText::orNull(serial) +
           ", model = " + CollectorText::orNull(model) + ", key = " + CollectorText::orNull(key) +
           ", temporary = " + QString::number(int(temporary));
}

SMARTStatCollector::SMARTStatCollector() : StatCollector(kStatType, kSampleCount, kStorageType) {
    mutableConfig().itemAttributeKeys = {"uuid"};
    mutableConfig().xmlNoSamples = true;
}

std::shared_ptr<StatCollectorItem> SMARTStatCollector::createItem() const {
    return std::make_shared<SMARTStatCollectorItem>();
}

double SMARTStatCollector::updateFrequencyForVersion(qint64 protocolVersion) const {
    (void)protocolVersion;
    return 60.0;
}

void SMARTStatCollector::xmlUpdateItem(StatCollectorItem& item, const XmlAttributes& attributes,
                                       qint64 mode) {
    (void)mode;
    auto& drive = static_cast<SMARTStatCollectorItem&>(item);
    attributes.assignString("name", drive.model);
    attributes.assignString("bsd", drive.bsd);
    drive.overallStatus = attributes.boolean("status");
}

double SMARTStatCollector::lowestSampleForStorageType(qint64 mode) const {
    double lowest = -1;
    for (const auto& item : items()) {
        const double newest = item->lowestSampleForStorageType(mode);
        // -1 stands for no figure yet, so the first drive's answer replaces it instead of being
        // compared with it: answers of 7, 5 and 9 give 7, then 5, then 5.
        lowest = lowest == -1 ? newest : std::min(lowest, newest);
    }
    return lowest;
}

std::shared_ptr<SMARTStatCollectorItem> SMARTStatCollector::itemWithBSD(const QString& bsd) const {
    return ItemLookup::itemWithBSD<SMARTStatCollectorItem>(*this, bsd, ItemLookup::Temporary::Skip);
}

QVariantMap SMARTStatCollector::overview() const {
    QVariantList drives;
    for (const auto& entry : items()) {
        const auto& drive = static_cast<const SMARTStatCollectorItem&>(*entry);
        // The health flag goes out as text, "1" or "0".
        QVariantMap described{{"status", QString::number(int(drive.overallStatus))}};
        for (const auto& [name, text] :
             {std::pair{"model", drive.model}, std::pair{"firmware", drive.firmware},
              std::pair{"serial", drive.serial}})
            if (!text.isNull())
                described.insert(name, text);
        QVariantList attributes;
        // The map is ordered by text, not by number, so "194" comes before "5".
        for (const auto& [id, attribute] : drive.attributes) {
            // The three figures are written without decimals; one not read yet appears as "-1".
            const auto& reading = attribute.currentValue;
            QVariantMap figures{{"id", id},
                                {"current", cFormat("%.0f", reading.current)},
                                {"worst", cFormat("%.0f", reading.worst)},
                                {"threshold", cFormat("%.0f", reading.threshold)}};
            if (!attribute.value.isNull())
                figures.insert("value", attribute.value);
            if (!attribute.name.isNull())
                figures.insert("name", attribute.name);
            attributes.append(figures);
        }
        // Inserted even when empty, so a reader finds the list for every drive.
        described.insert("attributes", attributes);
        drives.append(described);
    }
    return {{"items", drives}};
}
