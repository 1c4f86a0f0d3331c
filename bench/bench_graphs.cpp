// A 600-point CPU graph at 600 x 300 taking one new sample (the old picture shifted, a strip drawn) against
// a full redraw of the same graph (cache refilled, every point drawn), offscreen.
#include "RatioReporter.h"
#include "collectors/CPUStatCollector.h"
#include "graphs/CPUGraph.h"

#include <QApplication>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

// Samples for any identifier, shaped like a busy processor.
class SyntheticCpu : public GraphSampleSource {
public:
    bool valuesLoaded(qint64) const override { return true; }
    double idForInterval(qint64) const override { return 0; }
    // Every identifier is there from the start: nothing fills in later.
    double newestHeldIdentifier(qint64) const override { return 0; }
    StatSample sampleWithIdentifier(double identifier, qint64) const override {
        const double t = identifier;
        m_values[0] = 25 + 15 * std::sin(t / 40) + 8 * std::sin(t / 6.1);
        m_values[1] = 8 + 4 * std::sin(t / 11);
        m_values[2] = 3;
        StatSample sample;
        sample.sampleID = identifier;
        sample.time = 1.7e9 + identifier;
        sample.empty = 0;
        sample.values = m_values.data();
        sample.valueCount = int(m_values.size());
        return sample;
    }

private:
    mutable std::array<double, CPUStatCollector::kSampleCount> m_values{};
};

std::unique_ptr<CPUGraph> filledGraph(double& identifier) {
    auto graph = std::make_unique<CPUGraph>();
    graph->configureWithNice(true);
    graph->setCollectors({std::make_shared<SyntheticCpu>()});
    graph->setStorageMode(0);
    graph->resize(600, 300);
    identifier = 10000;
    graph->setLatestSampleID(identifier);
    graph->drawGraph();
    return graph;
}

void StripForOneSample(benchmark::State& state) {
    double identifier = 0;
    auto graph = filledGraph(identifier);
    for (auto _ : state) {
        graph->setLatestSampleID(++identifier);
        graph->drawGraph();
    }
}
BENCHMARK(StripForOneSample);

void FullRedraw(benchmark::State& state) {
    double identifier = 0;
    auto graph = filledGraph(identifier);
    for (auto _ : state) {
        graph->clearCache(false);
        graph->drawGraph();
    }
}
BENCHMARK(FullRedraw);

void report(const RatioReporter& reporter) {
    reporter.printRatio("one new sample against a full redraw", "StripForOneSample", "FullRedraw",
                        "below 0.10");
    std::printf("full redraw: %.1f us (goal: below 2000 us)\n", reporter.nanoseconds("FullRedraw") / 1000);
}

} // namespace

ORVIX_QT_BENCHMARK_MAIN_WITH(QApplication, report)
