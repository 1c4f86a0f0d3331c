#pragma once

#include "collectors/StatCollector.h"

// One process with the figures of the newest reply. A figure's time is the "t" of the element that last
// brought that figure.
class ProcessStatCollectorItem : public StatCollectorItem {
public:
    ProcessStatCollectorItem();

    int32_t pid = 0;
    QString name;
    double cpu = 0;
    double memory = 0;
    double diskRead = 0;
    double diskReadTime = 0;
    double diskWrite = 0;
    double diskWriteTime = 0;
    double networkUpload = 0;
    double networkUploadTime = 0;
    double networkDownload = 0;
    double networkDownloadTime = 0;

    // Comparators for sorting lists of processes: negative when this process goes first. The larger
    // figure goes first; the disk and network ones order two processes at 0 by time, the later first.
    int sortCPU(const ProcessStatCollectorItem& other) const;
    int sortMemory(const ProcessStatCollectorItem& other) const;
    int sortDiskRead(const ProcessStatCollectorItem& other) const;
    int sortDiskWrite(const ProcessStatCollectorItem& other) const;
    int sortNetworkUpload(const ProcessStatCollectorItem& other) const;
    int sortNetworkDownload(const ProcessStatCollectorItem& other) const;

    // Every figure and its time back to 0.
    void clearFigures();
    // One line for logging.
    QString description() const;
};

// The processes that the open details pages ask for through the selection key ("cpu", "memory",
// "disks"...). No samples: every live reply replaces the figures.
class ProcessStatCollector : public StatCollector {
public:
    static constexpr const char* kStatType = "processes";
    static constexpr int kStorageType = 2;

    ProcessStatCollector();

    // Nothing while no page asks for processes.
    void writeRequest(QByteArray& bytes, const FetchAttributes& attributes) override;
    // Also zeroes every process's figures, so that the reply refills only those it lists.
    void xmlMarkItemsAsMissing() override;
    std::shared_ptr<StatCollectorItem> xmlItemFromAttributes(const XmlAttributes& attributes, qint64 index,
                                                             qint64 mode) override;

protected:
    std::shared_ptr<StatCollectorItem> createItem() const override;
};
