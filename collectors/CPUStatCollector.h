#pragma once

#include "collectors/StatCollector.h"

// The processor shares of a server: user, system and nice in percent (slots 0 to 2) plus three figures
// stored as the agent sends them ("io", "ent", "phys"), and the task and thread counts of the newest live
// reply.
class CPUStatCollector : public StatCollector {
public:
    static constexpr const char* kStatType = "cpu";
    static constexpr int kSampleCount = 6;

    CPUStatCollector();

    int32_t taskCount = 0;
    int32_t threadCount = 0;

    void xmlProcessStatNode(const XmlAttributes& attributes, qint64 mode) override;
};
