#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

class DiskActivityStatCollectorItem;
struct DiskGroupEntry;

// The volumes of a structured disk list by the disks that carry them, so that naming thousands of disks does
// not walk the list for each.
class VolumesByDisk {
public:
    explicit VolumesByDisk(const std::vector<DiskGroupEntry>& structure);

    // The names of the volumes whose activity collectors name the disk (by its device, its name or its
    // key), in the list's order; the first 64 of a disk that carries more.
    QStringList namesOn(const DiskActivityStatCollectorItem& disk) const;

private:
    QStringList m_names;
    // The places in m_names of the volumes each activity collector is named by.
    QHash<QString, QList<qsizetype>> m_volumes;
};
