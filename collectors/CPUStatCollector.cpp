/*
 * Maps the processor attributes of a sample to slots and takes the task and thread counts from
 * live reports.
 */
#include "collectors/CPUStatCollector.h"

CPUStatCollector::CPUStatCollector() : StatCollector(kStatType, kSampleCount, kStorageType) {
    CollectorConfig& config = mutableConfig();
    config.addSampleIDKeys = {"sample", "id"};
    // Several spellings share a slot: "s", "p" and "system" are all filed in slot 1.
    config.addSampleMap = {
        {"u", 0}, {"user", 0}, {"s", 1},  {"p", 1},   {"system", 1},
        {"n", 2}, {"nice", 2}, {"io", 3}, {"ent", 4}, {"phys", 5},
    };
}

void CPUStatCollector::xmlProcessStatNode(const XmlAttributes& attributes, qint64 mode) {
    // History elements carry no counts of their own.
    if (mode != 0)
        return;
    taskCount = attributes.int32("tasks");
    threadCount = attributes.int32("threads");
}
