/*
 * Sums the sources' samples per identifier into a ring of cached entries and folds these into
 * drawn points. `preparePoints` drives it: `updateCache` appends the missing identifiers, then the
 * new entries either join point 0 or all points are rebuilt. `normalizeDynamically` comes after
 * that and after the peak search has written `peak`, `peaks` and `low`, since it reads them. The
 * value arrays are flat blocks with one row of `m_valueCount` numbers per entry or point, so slots
 * must be checked before they index a row.
 */
#include "graphs/HistoryGraphModel.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace {

// Identifiers come from agents: anything but a whole number from 1 up to where doubles stop being exact
// reads as no identifier, so that no conversion overflows.
qint64 identifierOf(double identifier) {
    constexpr double largestExact = 9007199254740992.0;
    // The test is negated so that NaN, which fails both comparisons, also ends as 0.
    if (!(identifier >= 1 && identifier <= largestExact))
        return 0;
    return qint64(identifier);
}

} // namespace

// The arrays are sized from the corrected counts, not the arguments, so the two count members must
// stay declared before them. A sample count that does not divide 600, such as 250, falls back to
// 600.
HistoryGraphModel::HistoryGraphModel(int sampleValueCount, int visibleSamples)
    : m_valueCount(std::clamp(sampleValueCount, 0, kPeakSlots))
    , m_visibleSamples(visibleSamples > 0 && kDrawnSamples % visibleSamples == 0 ? visibleSamples
                                                                                 : kDrawnSamples)
    , m_combinedValues(size_t(m_valueCount))
    , m_cache(kCacheSamples)
    , m_cacheValues(size_t(kCacheSamples) * size_t(m_valueCount))
    , m_cacheSeriesValues(m_cacheValues.size())
    , m_points(size_t(m_visibleSamples))
    , m_sums(size_t(m_visibleSamples) * size_t(m_valueCount))
    , m_values(m_sums.size())
    , m_normalized(m_sums.size()) {
    Q_ASSERT(sampleValueCount == m_valueCount && visibleSamples == m_visibleSamples);
}

// Index, peak index and keys are used later without a bounds check, so a series with one of them
// outside the row must not get into the configuration.
bool HistoryGraphModel::seriesFits(const GraphSeries& series) const {
    const auto fits = [this](int slot) { return slot >= 0 && slot < m_valueCount; };
    if (!fits(series.index) || (series.peakIndex && !fits(*series.peakIndex)))
        return false;
    return std::all_of(series.keys.begin(), series.keys.end(), fits);
}

void HistoryGraphModel::setConfig(HistoryGraphConfig config) {
    std::erase_if(config.graphs, [this](const GraphSeries& series) {
        if (seriesFits(series))
            return false;
        qWarning() << "history graph: series" << series.index << "does not fit" << m_valueCount << "values";
        return true;
    });
    m_config = std::move(config);
    // Cached series values depend on the configuration, so the whole ring is worked out again. The
    // drawn points are not refolded here.
    for (int c = 0; c < kCacheSamples; ++c)
        computeSeriesValues(c);
}

void HistoryGraphModel::computeSeriesValues(int cacheIndex) {
    const std::span<double> values = row(m_cacheSeriesValues, int(cacheSlot(cacheIndex)));
    std::ranges::fill(values, 0.0);
    // Series that share an index add up in one slot, hence the clearing above.
    for (const GraphSeries& series : m_config.graphs)
        values[size_t(series.index)] += seriesValue(series, cacheIndex);
}

// Resetting the ring brings the newest cached identifier back to 0, so the next `updateCache`
// reads the window again, up to the latest identifier if that was kept.
void HistoryGraphModel::clear(bool all) {
    if (all)
        m_latestSampleID = 0;
    resetPoints();
    std::ranges::fill(m_cache, CacheEntry{});
    std::ranges::fill(m_cacheValues, 0.0);
    std::ranges::fill(m_cacheSeriesValues, 0.0);
    m_cacheHead = 0;
    peaks.fill(0);
    lows.fill(0);
    peak = 0;
    low = 0;
}

bool HistoryGraphModel::sourcesFilledIn() {
    const double newestCached = double(cacheEntry(0).sampleid);
    bool filledIn = false;
    for (size_t i = 0; i < m_sources.size(); ++i) {
        const double held = m_sources[i]->newestHeldIdentifier(m_storageMode);
        // The previous look counts: with 100 cached, a source going from 90 to 95 has filled in,
        // one going from 100 to 101 has merely advanced. The loop runs on after a hit so that each
        // source's state is remembered.
        if (held != m_heldNewest[i] && m_heldNewest[i] < newestCached)
            filledIn = true;
        m_heldNewest[i] = held;
    }
    return filledIn;
}

// Source by source, and each only over the identifiers it holds: thousands of sources with a sample or two
// each then cost what they hold, not the whole window each. Each identifier still sums its sources in
// their order, and takes the time of the last that has its sample.
bool HistoryGraphModel::sumSamples(qint64 first, qint64 count, std::vector<CacheEntry>& entries,
                                   std::vector<double>& values) const {
    const qint64 last = first + count - 1;
    bool loaded = false;
    for (const auto& source : m_sources) {
        if (!source->valuesLoaded(m_storageMode))
            continue;
        // Set before the range test: a loaded source with nothing in this window still lets the
        // identifiers be cached, as empty entries.
        loaded = true;
        const auto [low, high] = source->heldIdentifierRange(m_storageMode);
        if (!(low <= double(last) && high >= double(first)))
            continue;
        // The bounds are compared as doubles and converted only when inside the window, so a huge
        // or infinite bound never reaches the conversion. For the window 100 to 105 and a source
        // holding 102 to 110, the loop runs from 102 to 105.
        const qint64 from = low > double(first) ? qint64(std::ceil(low)) : first;
        const qint64 to = high < double(last) ? qint64(std::floor(high)) : last;
        for (qint64 identifier = from; identifier <= to; ++identifier) {
            const StatSample sample = source->sampleWithIdentifier(double(identifier), m_storageMode);
            if (sample.empty)
                continue;
            CacheEntry& entry = entries[size_t(identifier - first)];
            entry.time = sample.time;
            entry.empty = false;
            double* sums = values.data() + size_t(identifier - first) * size_t(m_valueCount);
            for (int v = 0; v < m_valueCount; ++v)
                sums[size_t(v)] += sample.value(v);
        }
    }
    return loaded;
}

// Makes `m_combined` entry 0 of the ring, and the former entry 0 becomes entry 1 without being
// copied. From head 0 the new entry goes to slot 600; adding the size less one avoids going below
// zero in the unsigned index.
void HistoryGraphModel::pushCombined() {
    // The oldest entry drops out as the head moves back over it.
    m_cacheHead = (m_cacheHead + kCacheSamples - 1) % kCacheSamples;
    m_cache[m_cacheHead] = m_combined;
    const std::span<double> newest = row(m_cacheValues, int(m_cacheHead));
    if (m_combined.empty)
        std::ranges::fill(newest, 0.0);
    else
        std::ranges::copy(m_combinedValues, newest.begin());
    computeSeriesValues(0);
}

qint64 HistoryGraphModel::updateCache() {
    const qint64 newest = cacheEntry(0).sampleid;
    const qint64 latest = identifierOf(m_latestSampleID);
    if (latest <= newest)
        return 0;
    // After a long gap just the newest window is read: from 0 to a latest of 5000, n is 601 and
    // the first identifier is 4400. From 100 to 103, n is 3 and the first is 101.
    const qint64 n = std::min<qint64>(latest - newest, kCacheSamples);
    const qint64 first = latest - (n - 1);
    std::vector<CacheEntry> entries(static_cast<size_t>(n));
    std::vector<double> values(size_t(n) * size_t(m_valueCount), 0.0);
    // Without a loaded source an identifier reads as none, and nothing is added.
    if (!sumSamples(first, n, entries, values))
        return 0;
    // Oldest first, because each push becomes entry 0. Identifiers without a sample are pushed as
    // well, which keeps the cached identifiers consecutive, as the grouping into points needs.
    for (qint64 k = 0; k < n; ++k) {
        m_combined = entries[size_t(k)];
        m_combined.sampleid = first + k;
        const std::span<const double> sums = row(values, int(k));
        std::ranges::copy(sums, m_combinedValues.begin());
        pushCombined();
    }
    return n;
}

double HistoryGraphModel::seriesValue(const GraphSeries& series, int cacheIndex) const {
    const std::span<const double> entry = cacheValues(cacheIndex);
    double v = 0;
    for (int key : series.keys)
        v += entry[size_t(key)];
    if (series.divide > 0)
        v /= series.divide;
    // A peak below 1 counts as 1, which rules out division by zero. Keys adding up to 40 with
    // divide 2 and a peak of 4 give 5.
    if (series.peakIndex)
        v /= std::max(1.0, entry[size_t(*series.peakIndex)]);
    return std::isfinite(v) ? v : 0;
}

void HistoryGraphModel::resetPoints() {
    std::ranges::fill(m_points, Point{});
    std::ranges::fill(m_sums, 0.0);
    std::ranges::fill(m_values, 0.0);
    std::ranges::fill(m_normalized, 0.0);
}

// Adds to the totals but leaves `m_normalized` to the caller. An empty entry adds zeros and still
// raises the count, so it lowers the average: a 6 and an empty entry average 3.
void HistoryGraphModel::addEntryToPoint(int cacheIndex, int pointIndex) {
    const std::span<const double> entry = cacheValues(cacheIndex);
    const std::span<double> sums = row(m_sums, pointIndex);
    for (int v = 0; v < m_valueCount; ++v)
        sums[size_t(v)] += entry[size_t(v)];
    const std::span<const double> seriesValues = row(m_cacheSeriesValues, int(cacheSlot(cacheIndex)));
    const std::span<double> values = row(m_values, pointIndex);
    for (int v = 0; v < m_valueCount; ++v)
        values[size_t(v)] += seriesValues[size_t(v)];
    Point& point = m_points[size_t(pointIndex)];
    if (!cacheEntry(cacheIndex).empty)
        point.empty = false;
    ++point.count;
}

// Points start at multiples of the group size, so their borders stay put as samples arrive. With
// group 5 and newest 103, point 0 takes 103 down to 100 and is still open for 104, and point 1
// takes 99 to 95.
void HistoryGraphModel::rebuildPoints() {
    resetPoints();
    const int g = group();
    int offset = 0;
    for (int j = 0; j < g; ++j) {
        if (cacheEntry(j).sampleid % g == 0) {
            offset = j;
            break;
        }
    }
    int p = 0;
    int boundary = offset;
    // The first border is at most entry g - 1, so the last one is at most entry 599 and every
    // point closes within these 600 entries.
    for (int c = 0; c < kDrawnSamples; ++c) {
        addEntryToPoint(c, p);
        if (c != boundary)
            continue;
        Point& point = m_points[size_t(p)];
        const std::span<const double> values = row(m_values, p);
        const std::span<double> normalized = row(m_normalized, p);
        // A plain average for now; `normalizeDynamically` replaces it for the configured series
        // when it is run.
        for (int v = 0; v < m_valueCount; ++v)
            normalized[size_t(v)] = values[size_t(v)] / double(point.count);
        point.time = cacheEntry(c).time;
        point.firstSampleID = cacheEntry(c).sampleid;
        point.lastSampleID = point.firstSampleID + g - 1;
        if (++p == m_visibleSamples)
            break;
        boundary += g;
    }
}

// Takes entries 0 to `added` - 1, which all belong to point 0. Its oldest entry does not change,
// so time and identifiers stay as they are.
void HistoryGraphModel::foldIntoNewestPoint(qint64 added) {
    for (int c = 0; c < int(added); ++c) {
        const bool wasEmpty = m_points[0].empty;
        addEntryToPoint(c, 0);
        // The point keeps its empty mark until the next full rebuild.
        m_points[0].empty = wasEmpty;
        const std::span<const double> values = row(m_values, 0);
        const std::span<double> normalized = row(m_normalized, 0);
        for (const GraphSeries& series : m_config.graphs)
            normalized[size_t(series.index)] = values[size_t(series.index)] / double(m_points[0].count);
    }
}

std::optional<qint64> HistoryGraphModel::preparePoints() {
    const qint64 added = updateCache();
    if (added == 0)
        return std::nullopt;
    // Read before the rebuild overwrites it. In a cleared model it is 0, below any cached
    // identifier, which leads to a rebuild.
    const qint64 oldLast = m_points[0].lastSampleID;
    const qint64 newest = cacheEntry(0).sampleid;
    if (newest <= oldLast) {
        foldIntoNewestPoint(added);
        return 0;
    }
    rebuildPoints();
    // A graph that comes back after a pause may jump by far more than it shows: at most every point is new.
    const qint64 g = group();
    // Rounds up to whole points: with group 5 and an old last of 104, newest 105 gives 1 and
    // newest 112 gives 2.
    const qint64 steps = std::max<qint64>(1, (newest - oldLast + g - 1) / g);
    return std::min<qint64>(steps, m_visibleSamples);
}

// Starts from the summed values, not from earlier results, so it can be repeated whenever the
// range changes.
void HistoryGraphModel::normalizeDynamically() {
    for (int p = 0; p < m_visibleSamples; ++p) {
        const qint64 count = m_points[size_t(p)].count;
        const std::span<const double> values = row(m_values, p);
        const std::span<double> normalized = row(m_normalized, p);
        for (const GraphSeries& series : m_config.graphs) {
            const size_t index = size_t(series.index);
            if (count == 0) {
                normalized[index] = 0;
                continue;
            }
            // Individual peaks replace just the upper end; `low` is shared by all series.
            const double top = m_config.individualPeaks ? peaks[index] : peak;
            double range = top - low;
            if (range < 0)
                range = 1;
            const double average = values[index] / double(count);
            // With low 20 and peak 120, an average of 70 becomes 0.5. An average of 0 stays 0
            // instead of turning into -0.2, and a zero range leaves the average unscaled, avoiding
            // the division.
            if (range > 0 && average > 0) {
                const double scaled = (average - low) / range;
                // An average equal to `low` gets 0.01, which keeps it apart from a point with no
                // value.
                normalized[index] = scaled == 0 ? 0.01 : scaled;
            } else {
                normalized[index] = average;
            }
        }
    }
}
