#pragma once

#include <QtGlobal>

// The state of one ring.
struct SampleIndexConfig {
    // Collector ring: the newest identifier the agent announced for the mode. Item ring: the identifier
    // of the sample last written into slot 0.
    double sampleID = 0;
    double time = 0;
    double nextTime = 0;
    double interval = 0;
    bool updated = false;
    bool valuesLoaded = false;
    bool fillingGap = false;
    qint64 historyIndex = 0;
};
