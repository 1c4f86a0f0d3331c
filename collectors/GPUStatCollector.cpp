/*
 * Gives each item five sample values, and maps the two attribute names to the first two slots.
 */
#include "collectors/GPUStatCollector.h"

GPUStatCollectorItem::GPUStatCollectorItem() : StatCollectorItem(GPUStatCollector::kSampleCount) {}

GPUStatCollector::GPUStatCollector() : StatCollector(kStatType, kSampleCount, 2) {
    CollectorConfig& config = mutableConfig();
    config.addSampleIDKeys = {"sample", "id"};
    config.addSampleMap = {{"memory", 0}, {"processor", 1}};
}
