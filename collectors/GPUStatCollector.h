#pragma once

#include "collectors/StatCollector.h"

#include <QStringList>

// One graphics processor. Nothing fills it: the collector makes no items.
class GPUStatCollectorItem : public StatCollectorItem {
public:
    GPUStatCollectorItem();

    QString model;
    QStringList displays;
    bool connected = false;
    bool intergrated = false;
    bool hasProcessorUsage = false;
    double totalyMemory = 0;
    double usedMemory = 0;
    double freeMemory = 0;
    double processor = 0;
    qint64 surfaceCount = 0;
};

// Graphics memory and processor use (slots 0 and 1). It has no statistic type, so no reply can reach
// it and it must never be registered.
class GPUStatCollector : public StatCollector {
public:
    static constexpr int kSampleCount = 5;

    // The class says storage type 1; the instance keeps its samples per item.
    GPUStatCollector();

    double fps = 0;
};
