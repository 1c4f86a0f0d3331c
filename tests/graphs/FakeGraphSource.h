#pragma once

#include "graphs/GraphSampleSource.h"

#include <map>
#include <vector>

// A source whose samples are set by hand, one storage mode for all; it counts what the graph reads.
class FakeGraphSource : public GraphSampleSource {
public:
    struct Sample {
        double time = 0;
        std::vector<double> values;
    };

    std::map<qint64, Sample> samples;
    bool loaded = true;
    double newest = 0;
    mutable std::vector<double> asked;

    // Identifiers first..last, each with the given values and the time 1000 + identifier.
    void fill(qint64 first, qint64 last, std::vector<double> values) {
        for (qint64 id = first; id <= last; ++id)
            samples[id] = {1000.0 + double(id), values};
        newest = double(last);
    }

    bool valuesLoaded(qint64) const override { return loaded; }
    double idForInterval(qint64) const override { return newest; }
    double newestHeldIdentifier(qint64) const override {
        return loaded && !samples.empty() ? double(samples.rbegin()->first) : 0;
    }
    StatSample sampleWithIdentifier(double identifier, qint64) const override {
        asked.push_back(identifier);
        StatSample sample;
        sample.sampleID = identifier;
        auto it = samples.find(qint64(identifier));
        if (it == samples.end())
            return sample;
        sample.empty = 0;
        sample.time = it->second.time;
        sample.values = it->second.values.data();
        sample.valueCount = int(it->second.values.size());
        return sample;
    }
};
