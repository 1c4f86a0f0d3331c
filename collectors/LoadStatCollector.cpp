/*
 * Maps the load average attributes to three slots, accepting two spellings for the second and
 * third.
 */
#include "collectors/LoadStatCollector.h"

LoadStatCollector::LoadStatCollector() : StatCollector(kStatType, kSampleCount, kStorageType) {
    CollectorConfig& config = mutableConfig();
    config.addSampleIDKeys = {"sample", "id"};
    config.addSampleMap = {{"one", 0}, {"fv", 1}, {"five", 1}, {"ff", 2}, {"fifteen", 2}};
}
