#pragma once

#include "collectors/StatCollector.h"

// The server's uptime; no samples.
class UptimeStatCollector : public StatCollector {
public:
    static constexpr const char* kStatType = "uptime";

    UptimeStatCollector();

    // Seconds; -1 until the first element arrives.
    double uptime = -1.0;

    void xmlProcessStatNode(const XmlAttributes& attributes, qint64 mode) override;
};
