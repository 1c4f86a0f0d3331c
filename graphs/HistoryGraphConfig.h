#pragma once

#include "graphs/GraphSeries.h"

#include <vector>

// A graph's series, drawn in order (each over the previous ones), and its graph-wide switches.
struct HistoryGraphConfig {
    std::vector<GraphSeries> graphs;
    // The graph class computes peaks and the points are normalised to low..peak.
    bool dynamicPeak = false;
    // With dynamicPeak: each series is normalised to its own peak.
    bool individualPeaks = false;
    // A centre line in the live mode and a bright middle grid line in the history modes.
    bool drawCenterLine = false;
};
