#include "collectors/CollectorRegistry.h"

void CollectorRegistry::add(CollectorClass collectorClass) {
    m_classes.push_back(std::move(collectorClass));
}

const CollectorClass* CollectorRegistry::classNamed(const QString& className) const {
    for (const CollectorClass& c : m_classes) {
        if (c.className == className)
            return &c;
    }
    return nullptr;
}

const CollectorClass* CollectorRegistry::classForStatType(QStringView statType) const {
    for (const CollectorClass& c : m_classes) {
        if (c.statType == statType)
            return &c;
    }
    return nullptr;
}
