/*
 * Keeps the processes of the newest reply and compares them for sorted lists. For a reply,
 * xmlMarkItemsAsMissing first zeroes the figures, then xmlItemFromAttributes finds or makes an
 * item by key for each process element and writes the figures it carries. That order matters, as
 * zeroing later would wipe what the elements brought. The disk and network comparators fall back
 * on the times stored with those figures.
 */
#include "collectors/ProcessStatCollector.h"

#include "collectors/CollectorText.h"
#include "platform/CFormat.h"

namespace {

// Larger first.
int descending(double mine, double theirs) {
    // Equal figures give 0, so neither process has to go before the other.
    if (mine == theirs)
        return 0;
    return mine > theirs ? -1 : 1;
}

// Larger figure first; two processes at 0 by time, the later first.
int descendingThenByTime(double mine, double theirs, double myTime, double theirTime) {
    // With both figures at 0 and times 50 and 80, descending(50, 80) gives 1, so the process with
    // time 80 goes first. Once either figure is not 0 the times play no part: 0 against 3 gives 1
    // whatever they are.
    if (mine == 0 && theirs == 0)
        return descending(myTime, theirTime);
    return descending(mine, theirs);
}

} // namespace

ProcessStatCollectorItem::ProcessStatCollectorItem()
    : StatCollectorItem(ProcessStatCollector::kSampleCount) {}

QString ProcessStatCollectorItem::description() const {
    return "pid = " + QString::number(pid) + ", name = " + CollectorText::orNull(name) +
           cFormat(", memory = %.0f, cpu = %.2f, download = %.0f, upload = %.0f", memory, cpu,
                   networkDownload, networkUpload);
}

int ProcessStatCollectorItem::sortCPU(const ProcessStatCollectorItem& other) const {
    return descending(cpu, other.cpu);
}

int ProcessStatCollectorItem::sortMemory(const ProcessStatCollectorItem& other) const {
    return descending(memory, other.memory);
}

int ProcessStatCollectorItem::sortDiskRead(const ProcessStatCollectorItem& other) const {
    return descendingThenByTime(diskRead, other.diskRead, diskReadTime, other.diskReadTime);
}

int ProcessStatCollectorItem::sortDiskWrite(const ProcessStatCollectorItem& other) const {
    return descendingThenByTime(diskWrite, other.diskWrite, diskWriteTime, other.diskWriteTime);
}

int ProcessStatCollectorItem::sortNetworkUpload(const ProcessStatCollectorItem& other) const {
    return descendingThenByTime(networkUpload, other.networkUpload, networkUploadTime,
                                other.networkUploadTime);
}

int ProcessStatCollectorItem::sortNetworkDownload(const ProcessStatCollectorItem& other) const {
    return descendingThenByTime(networkDownload, other.networkDownload, networkDownloadTime,
                                other.networkDownloadTime);
}

void ProcessStatCollectorItem::clearFigures() {
    cpu = memory = 0;
    diskRead = diskReadTime = diskWrite = diskWriteTime = 0;
    networkUpload = networkUploadTime = networkDownload = networkDownloadTime = 0;
}

ProcessStatCollector::ProcessStatCollector() : StatCollector(kStatType, kSampleCount, kStorageType) {
    mutableConfig().xmlNoSamples = true;
    mutableConfig().xmlUseSelectionKey = true;
}

std::shared_ptr<StatCollectorItem> ProcessStatCollector::createItem() const {
    return std::make_shared<ProcessStatCollectorItem>();
}

void ProcessStatCollector::writeRequest(QByteArray& bytes, const FetchAttributes& attributes) {
    if (!selectionKey().isEmpty())
        StatCollector::writeRequest(bytes, attributes);
}

void ProcessStatCollector::xmlMarkItemsAsMissing() {
    StatCollector::xmlMarkItemsAsMissing();
    // The pid and name are left alone, so a process that the reply does not list can still be
    // identified.
    for (const auto& item : items())
        static_cast<ProcessStatCollectorItem&>(*item).clearFigures();
}

std::shared_ptr<StatCollectorItem>
ProcessStatCollector::xmlItemFromAttributes(const XmlAttributes& attributes, qint64 index, qint64 mode) {
    (void)index;
    (void)mode;
    const QString& key = keyRead(attributes, "key");
    auto item = itemWithKey(key);
    if (!item)
        item = newItemWithKey(key);
    // Without an item there is nothing to fill, so the element is passed over.
    if (!item)
        return nullptr;
    auto& process = static_cast<ProcessStatCollectorItem&>(*item);
    // The "key" attribute serves twice: as text it identifies the item, as a number it is the pid.
    process.pid = attributes.int32("key");
    attributes.assignString("name", process.name);
    // An absent attribute leaves the figure as it stands, which is 0 after the marking unless an
    // earlier element of the same reply brought one.
    if (attributes.contains("c"))
        process.cpu = attributes.number("c");
    if (attributes.contains("m"))
        process.memory = attributes.number("m");
    const double time = attributes.number("t");
    // The time is stored only together with a figure that came. An element with r="0" and t="80"
    // sets diskRead to 0 and diskReadTime to 80, which sortDiskRead can then use, while an absent
    // "w" leaves both write fields untouched.
    const auto figure = [&](std::string_view name, double& value, double& valueTime) {
        if (!attributes.contains(name))
            return;
        valueTime = time;
        value = attributes.number(name);
    };
    figure("r", process.diskRead, process.diskReadTime);
    figure("w", process.diskWrite, process.diskWriteTime);
    figure("u", process.networkUpload, process.networkUploadTime);
    figure("d", process.networkDownload, process.networkDownloadTime);
    process.exists = true;
    return item;
}
