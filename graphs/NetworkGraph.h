#pragma once

#include "graphs/TwoSidedRateGraph.h"

// Network traffic: upload (red) above the centre line, download (blue) below it, summed over the interface
// items given as collectors.
class NetworkGraph : public TwoSidedRateGraph {
    Q_OBJECT

public:
    explicit NetworkGraph(QWidget* parent = nullptr);

    // A short rate: "K" up to 1024 KB/s in the live mode, or in any mode while both peaks stay under
    // 1 MB/s (`allowKB`); otherwise "M", "G" or "T", and 0 as "0M". Number and unit without a blank.
    static QString formattedBandwidth(double bytesPerSecond, bool allowKB, qint64 storageMode);

protected:
    QString legendText(double bytesPerSecond) const override;
};
