#pragma once

#include "graphs/GraphSampleSource.h"
#include "graphs/HistoryGraphConfig.h"

#include <QtGlobal>

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// The data side of a history graph: the newest 601 sums of its sources' samples for one storage mode, folded
// into the drawn points (point 0 is the newest) with one value per series. Every array is sized once.
class HistoryGraphModel {
public:
    static constexpr int kDrawnSamples = 600;
    static constexpr int kCacheSamples = 601;
    static constexpr int kPeakSlots = 19;

    // One summed sample identifier.
    struct CacheEntry {
        bool empty = true;
        qint64 sampleid = 0;
        double time = 0;
    };

    // One drawn point: `group` consecutive identifiers from an aligned one.
    struct Point {
        bool empty = true;
        qint64 firstSampleID = 0;
        qint64 lastSampleID = 0;
        // The time of the point's oldest entry.
        double time = 0;
        // Entries folded in, empty ones included.
        qint64 count = 0;
    };

    // `visibleSamples` must divide 600; `sampleValueCount` is at most 19.
    HistoryGraphModel(int sampleValueCount, int visibleSamples);

    int sampleValueCount() const { return m_valueCount; }
    int visibleSamples() const { return m_visibleSamples; }
    // Identifiers per drawn point.
    int group() const { return kDrawnSamples / m_visibleSamples; }

    const std::vector<std::shared_ptr<GraphSampleSource>>& sources() const { return m_sources; }
    void setSources(std::vector<std::shared_ptr<GraphSampleSource>> sources) {
        m_sources = std::move(sources);
        m_heldNewest.assign(m_sources.size(), 0);
    }

    const HistoryGraphConfig& config() const { return m_config; }
    // Series whose slots lie outside the value arrays are dropped, so that no drawing writes past them.
    void setConfig(HistoryGraphConfig config);

    qint64 storageMode() const { return m_storageMode; }
    void setStorageMode(qint64 mode) { m_storageMode = mode; }
    double latestSampleID() const { return m_latestSampleID; }
    void setLatestSampleID(double identifier) { m_latestSampleID = identifier; }

    // Empties the cache and the points; with `all`, the latest identifier too.
    void clear(bool all);
    // Whether a source that was behind the newest cached identifier has taken samples since the last look:
    // the cache may then hold as empty identifiers that the source now has (a history filled in under the
    // newest), and only reading it all again shows them. Remembers what each source holds.
    bool sourcesFilledIn();
    // Reads the identifiers above the newest cached one up to the latest; answers how many entries it added.
    qint64 updateCache();
    // updateCache, then a full rebuild of the points or a fold of the new entries into point 0. Nothing when
    // no entry was added; otherwise the number of new points at the newest end (0 after a fold), at most
    // `visibleSamples`.
    std::optional<qint64> preparePoints();
    // Scales every point to low..peak (or to each series' own peak), as the "dynamicPeak" switch asks.
    void normalizeDynamically();

    // The series value of one cache entry: the sum of its keys, divided as the series says; 0 when not
    // finite.
    double seriesValue(const GraphSeries& series, int cacheIndex) const;

    // Entry 0 is the newest.
    const CacheEntry& cacheEntry(int index) const { return m_cache[cacheSlot(index)]; }
    std::span<const double> cacheValues(int index) const { return row(m_cacheValues, int(cacheSlot(index))); }
    const Point& point(int index) const { return m_points[index]; }
    // Per collector slot, the sum of the point's entries' values.
    std::span<const double> sums(int index) const { return row(m_sums, index); }
    // Per series index, the sum of the series values of the point's entries.
    std::span<const double> values(int index) const { return row(m_values, index); }
    // Per series index, the value scaled for drawing (0 to 1 for the visible range).
    std::span<const double> normalized(int index) const { return row(m_normalized, index); }

    // The range of dynamic normalisation, written by the graph classes' peak search.
    double peak = 0;
    double low = 0;
    std::array<double, kPeakSlots> peaks{};
    std::array<double, kPeakSlots> lows{};

private:
    std::span<const double> row(const std::vector<double>& block, int index) const {
        return {block.data() + size_t(index) * size_t(m_valueCount), size_t(m_valueCount)};
    }
    std::span<double> row(std::vector<double>& block, int index) {
        return {block.data() + size_t(index) * size_t(m_valueCount), size_t(m_valueCount)};
    }
    // The cache is a ring: a new entry moves the head back instead of moving every entry.
    size_t cacheSlot(int index) const { return (m_cacheHead + size_t(index)) % kCacheSamples; }
    bool seriesFits(const GraphSeries& series) const;
    // The series values of a cache entry, by series index, worked out once when the entry arrives.
    void computeSeriesValues(int cacheIndex);
    void resetPoints();
    // Adds each source's samples of the identifiers first..first + count - 1 into `entries` and `values`
    // (`count` rows of the value count); answers whether any source has its values loaded.
    bool sumSamples(qint64 first, qint64 count, std::vector<CacheEntry>& entries,
                    std::vector<double>& values) const;
    void pushCombined();
    void addEntryToPoint(int cacheIndex, int pointIndex);
    void rebuildPoints();
    void foldIntoNewestPoint(qint64 added);

    int m_valueCount;
    int m_visibleSamples;
    std::vector<std::shared_ptr<GraphSampleSource>> m_sources;
    // Per source, its newest held identifier at the last look.
    std::vector<double> m_heldNewest;
    HistoryGraphConfig m_config;
    qint64 m_storageMode = 0;
    double m_latestSampleID = 0;

    CacheEntry m_combined;
    std::vector<double> m_combinedValues;
    std::vector<CacheEntry> m_cache;
    size_t m_cacheHead = 0;
    std::vector<double> m_cacheValues;
    std::vector<double> m_cacheSeriesValues;
    std::vector<Point> m_points;
    std::vector<double> m_sums;
    std::vector<double> m_values;
    std::vector<double> m_normalized;
};
