/*
 * Holds the mounted volumes: maps the attribute names of samples to ring slots, takes each
 * volume's properties from live reports, orders the volumes and writes their figures as text. In a
 * live report the path and label mostly keep what came first, while name, type and the category
 * sizes follow the newest report. Text and order are worked out on demand from the item's fields,
 * so nothing has to be refreshed after an update.
 */
#include "collectors/DisksStatCollector.h"

#include "collectors/CollectorText.h"
#include "collectors/ItemLookup.h"
#include "platform/CFormat.h"

#include <iterator>
#include <limits>

namespace {

// Compares instead of subtracting: a 64-bit difference can overflow, and one of 4294967296 cut to
// int would read as equal.
template <typename T> int ascending(T mine, T theirs) {
    if (mine == theirs)
        return 0;
    return mine < theirs ? -1 : 1;
}

// A figure as an unsigned whole number: the fraction cut, below 0 and not-a-number as 0, past the largest
// as the largest.
QString unsignedText(double figure) {
    // The largest quint64 has no exact double and rounds up to 2^64, so the test below must be >=:
    // a figure of exactly 2^64 does not fit, and casting it would be undefined.
    constexpr double limit = double(std::numeric_limits<quint64>::max());
    // Written as a negation because every comparison with not-a-number is false; "figure <= 0"
    // would let it through to the cast.
    if (!(figure > 0))
        return QStringLiteral("0");
    return QString::number(figure >= limit ? std::numeric_limits<quint64>::max() : quint64(figure));
}

} // namespace

DiskStatCollectorItem::DiskStatCollectorItem() : StatCollectorItem(DisksStatCollector::kSampleCount) {}

// Negative puts this volume first. Among volumes of type 0, unit 0 partition 5 comes before unit 1
// partition 2, as the partition counts only within one unit. The other item must be a volume too,
// since the cast is unchecked.
int DiskStatCollectorItem::sort(const StatCollectorItem& other) const {
    const auto& volume = static_cast<const DiskStatCollectorItem&>(other);
    const bool boot = path == "/";
    const bool otherBoot = volume.path == "/";
    // Two boot volumes order by name, so that the order stays a strict weak one.
    if (boot != otherBoot)
        return boot ? -1 : 1;
    if (boot)
        return name.compare(volume.name, Qt::CaseInsensitive);
    if (type != volume.type)
        return ascending(type, volume.type);
    if (type == 0) {
        if (unitID != volume.unitID)
            return ascending(unitID, volume.unitID);
        return ascending(partitionID, volume.partitionID);
    }
    return name.compare(volume.name, Qt::CaseInsensitive);
}

QString DiskStatCollectorItem::stringForType() const {
    static const char* const names[] = {"physical", "zfs", "network", "disk image", "optical", "unknown"};
    // The bound follows the table's length, so a name appended to the table is picked up without
    // another change.
    return hardwareType >= 0 && hardwareType < qint64(std::size(names)) ? names[hardwareType] : "";
}

QString DiskStatCollectorItem::free() const {
    return unsignedText(storageFree);
}

QString DiskStatCollectorItem::used() const {
    return unsignedText(storageUsed);
}

QString DiskStatCollectorItem::size() const {
    return unsignedText(storageSize);
}

QString DiskStatCollectorItem::percentage() const {
    // Rounds, unlike the sizes above, which are cut: 99.6 gives "100".
    return cFormat("%.0f", storagePercentage);
}

QString DiskStatCollectorItem::description() const {
    return "name = " + CollectorText::orNull(name) + ", uuid = " + CollectorText::orNull(key) +
           ", bsd = " + CollectorText::orNull(bsd) + ", temporary = " + QString::number(int(temporary)) +
           ", type = " + stringForType() + ", ejectable = " + QString::number(int(ejectable)) +
           cFormat(", size = %.2f, used = %.2f", storageSize, storageUsed);
}

DisksStatCollector::DisksStatCollector() : StatCollector(kStatType, kSampleCount, kStorageType) {
    CollectorConfig& config = mutableConfig();
    config.addSampleIDKeys = {"sample", "id"};
    // Short and long spellings share a slot. A slot number has to stay below kSampleCount.
    config.addSampleMap = {
        {"u", 0},    {"used", 0},   {"f", 1},          {"free", 1},         {"s", 2},
        {"size", 2}, {"p", 3},      {"percentage", 3}, {"u_r", 4},          {"used_r", 4},
        {"f_r", 5},  {"free_r", 5}, {"p_w", 6},        {"percentage_r", 6},
    };
    config.itemAttributeKeys = {"uuid"};
}

std::shared_ptr<StatCollectorItem> DisksStatCollector::createItem() const {
    return std::make_shared<DiskStatCollectorItem>();
}

double DisksStatCollector::updateFrequencyForVersion(qint64 protocolVersion) const {
    (void)protocolVersion;
    return 6.0;
}

void DisksStatCollector::xmlUpdateItem(StatCollectorItem& item, const XmlAttributes& attributes,
                                       qint64 mode) {
    // Only live reports, mode 0, change a volume's properties.
    if (mode != 0)
        return;
    auto& volume = static_cast<DiskStatCollectorItem&>(item);
    // The short key wins by being present, even when empty: with n="" the volume becomes "Unknown
    // Disk" whatever "name" says.
    const char* const nameKey = attributes.contains("n") ? "n" : "name";
    const std::string_view name = attributes.value(nameKey).value_or(std::string_view());
    if (name.empty())
        volume.name = QStringLiteral("Unknown Disk");
    else if (name.find('&') == std::string_view::npos)
        attributes.assignString(nameKey, volume.name);
    else
        volume.name = CollectorText::decodedEntities(attributes.string(nameKey));
    // Comes before the mount path, which fills only a null path: a report with both gives "/". It
    // also replaces a mount path kept from an earlier report.
    if (attributes.contains("boot"))
        volume.path = "/";
    if (attributes.contains("mount") && volume.path.isNull())
        volume.path = attributes.string("mount");
    if (attributes.contains("label") && volume.label.isNull())
        volume.label = attributes.string("label");
    // Without the flag the six figures below keep their earlier values, so a reader has to check
    // hasSizes first.
    volume.hasSizes = attributes.boolean("sizes");
    if (volume.hasSizes) {
        volume.sizesApps = attributes.number("s-app");
        volume.sizesAudio = attributes.number("s-audio");
        volume.sizesBackups = attributes.number("s-backup");
        volume.sizesMovies = attributes.number("s-movies");
        volume.sizesOther = attributes.number("s-other");
        volume.sizesPhotos = attributes.number("s-photos");
    }
    volume.type = attributes.integer("type");
    attributes.assignString("bsd", volume.bsd);
}

std::shared_ptr<DiskStatCollectorItem> DisksStatCollector::itemWithBSD(const QString& bsd) const {
    return ItemLookup::itemWithBSD<DiskStatCollectorItem>(*this, bsd, ItemLookup::Temporary::Skip);
}
