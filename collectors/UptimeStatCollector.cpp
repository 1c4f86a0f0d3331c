/*
 * Reads the uptime from the statistic's own attributes and tells ingestion to expect no samples.
 */
#include "collectors/UptimeStatCollector.h"

UptimeStatCollector::UptimeStatCollector() : StatCollector(kStatType, kSampleCount, kStorageType) {
    mutableConfig().xmlNoSamples = true;
}

void UptimeStatCollector::xmlProcessStatNode(const XmlAttributes& attributes, qint64 mode) {
    (void)mode;
    uptime = attributes.number("u");
}
