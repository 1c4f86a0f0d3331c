#pragma once

#include "collectors/StatCollector.h"

// One mounted volume.
class DiskStatCollectorItem : public StatCollectorItem {
public:
    DiskStatCollectorItem();

    // Entities replaced; "Unknown Disk" when the agent sends none.
    QString name;
    // "/" for the boot volume; otherwise the first mount path received.
    QString path;
    // The first label received.
    QString label;
    QString bsd;
    // The volume kind as the agent numbers it.
    qint64 type = 0;
    // Not reported by the agent's replies; false and 0 here unless set in code.
    bool mounted = false;
    bool ejectable = false;
    qint64 unitID = 0;
    qint64 partitionID = 0;
    // The medium, named by stringForType().
    qint64 hardwareType = 0;
    double storageSize = 0;
    double storageFree = 0;
    double storageUsed = 0;
    double storagePercentage = 0;
    // The six category sizes below came with the last live report.
    bool hasSizes = false;
    double sizesApps = 0;
    double sizesAudio = 0;
    double sizesBackups = 0;
    double sizesMovies = 0;
    double sizesOther = 0;
    double sizesPhotos = 0;

    // The boot volume first, then by type; volumes of type 0 by unit and partition, others by name
    // without regard to case.
    int sort(const StatCollectorItem& other) const override;

    // "physical", "zfs", "network", "disk image", "optical" or "unknown" for the hardware types 0 to 5;
    // empty for any other.
    QString stringForType() const;
    // The current figures as whole numbers of bytes in decimal, and the percentage without decimals.
    QString free() const;
    QString used() const;
    QString size() const;
    QString percentage() const;
    QString description() const;
};

// Space per volume: used, free, size and percentage (slots 0 to 3) and the second figures of used, free
// and percentage (slots 4 to 6), in the items' rings.
class DisksStatCollector : public StatCollector {
public:
    static constexpr const char* kStatType = "disks";
    static constexpr int kSampleCount = 7;
    static constexpr int kStorageType = 2;

    DisksStatCollector();

    double updateFrequencyForVersion(qint64 protocolVersion) const override;
    void xmlUpdateItem(StatCollectorItem& item, const XmlAttributes& attributes, qint64 mode) override;

    // The first permanent volume with that BSD name; null when none.
    std::shared_ptr<DiskStatCollectorItem> itemWithBSD(const QString& bsd) const;

protected:
    std::shared_ptr<StatCollectorItem> createItem() const override;
};
