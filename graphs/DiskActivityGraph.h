#pragma once

#include "graphs/TwoSidedRateGraph.h"

// Disk throughput: reads (blue) above the centre line, writes (red) below it, summed over the disk activity
// items given as collectors.
class DiskActivityGraph : public TwoSidedRateGraph {
    Q_OBJECT

public:
    explicit DiskActivityGraph(QWidget* parent = nullptr);

    // A short rate: whole "K" up to 1024 KB/s, then whole "M" rounded up, then "G" and "T" with decimals.
    static QString format(double bytesPerSecond);

protected:
    QString legendText(double bytesPerSecond) const override { return format(bytesPerSecond); }
};
