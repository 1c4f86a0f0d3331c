#pragma once

#include "collectors/StatSample.h"

#include <QtGlobal>

#include <limits>
#include <memory>
#include <utility>

// What a history graph reads of a collector or an item: whether a storage mode's ring is loaded, a sample
// by identifier, the newest identifier of a mode and the newest sample the ring holds.
class GraphSampleSource {
public:
    virtual ~GraphSampleSource() = default;
    virtual bool valuesLoaded(qint64 mode) const = 0;
    // The stored sample, or an empty one carrying the asked identifier.
    virtual StatSample sampleWithIdentifier(double identifier, qint64 mode) const = 0;
    virtual double idForInterval(qint64 mode) const = 0;
    // The identifier of the newest sample held in the mode's ring; 0 when it holds none.
    virtual double newestHeldIdentifier(qint64 mode) const = 0;
    // The lowest and the highest identifier that may have a sample; outside them every one is empty.
    virtual std::pair<double, double> heldIdentifierRange(qint64 mode) const {
        (void)mode;
        return {-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    }
};

// A `StatCollector` or a `StatCollectorItem` seen as a source; the graph holds it for as long as it draws it.
template <typename Collector> class CollectorGraphSource : public GraphSampleSource {
public:
    explicit CollectorGraphSource(std::shared_ptr<Collector> collector) : m_collector(std::move(collector)) {}

    bool valuesLoaded(qint64 mode) const override { return m_collector->sampleIndex(mode).valuesLoaded; }
    StatSample sampleWithIdentifier(double identifier, qint64 mode) const override {
        return m_collector->sampleWithIdentifier(identifier, mode);
    }
    double idForInterval(qint64 mode) const override { return m_collector->idForInterval(mode); }
    double newestHeldIdentifier(qint64 mode) const override {
        return m_collector->lowestSampleForStorageType(mode);
    }
    std::pair<double, double> heldIdentifierRange(qint64 mode) const override {
        if constexpr (requires { m_collector->heldIdentifierRange(mode); })
            return m_collector->heldIdentifierRange(mode);
        else
            return GraphSampleSource::heldIdentifierRange(mode);
    }

    const std::shared_ptr<Collector>& collector() const { return m_collector; }

private:
    std::shared_ptr<Collector> m_collector;
};

template <typename Collector>
std::shared_ptr<GraphSampleSource> graphSource(std::shared_ptr<Collector> collector) {
    return std::make_shared<CollectorGraphSource<Collector>>(std::move(collector));
}
