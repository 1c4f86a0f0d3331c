// A 600-point CPU graph taking one new sample against a full redraw of the same graph (cache refilled, every
// point drawn). The renderer alone at 600 x 300, then the widget shown in a window of its own and repainted
// through Qt's repaint path (the paint event with the region the graph asked for, offscreen) at 600 x 300
// and at 3000 x 800; there the CPU column counts the whole process, as Qt paints large areas on a thread
// pool, and "pixels" is the area painted per paint event.
#include "RatioReporter.h"
#include "collectors/CPUStatCollector.h"
#include "graphs/CPUGraph.h"

#include <QApplication>
#include <QPaintEvent>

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

std::unique_ptr<CPUGraph> filledGraph(QSize size, double& identifier) {
    auto graph = std::make_unique<CPUGraph>();
    graph->configureWithNice(true);
    graph->setCollectors({std::make_shared<SyntheticCpu>()});
    graph->setStorageMode(0);
    graph->resize(size);
    identifier = 10000;
    graph->setLatestSampleID(identifier);
    graph->drawGraph();
    return graph;
}

void StripForOneSample(benchmark::State& state) {
    double identifier = 0;
    auto graph = filledGraph({600, 300}, identifier);
    for (auto _ : state) {
        graph->setLatestSampleID(++identifier);
        graph->drawGraph();
    }
}
BENCHMARK(StripForOneSample);

void FullRedraw(benchmark::State& state) {
    double identifier = 0;
    auto graph = filledGraph({600, 300}, identifier);
    for (auto _ : state) {
        graph->clearCache(false);
        graph->drawGraph();
    }
}
BENCHMARK(FullRedraw);

// Counts the graph's paint events and the pixels they cover.
class PaintCounter : public QObject {
public:
    int paints = 0;
    qint64 pixels = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            for (const QRect& rect : static_cast<QPaintEvent*>(event)->region())
                pixels += qint64(rect.width()) * rect.height();
        }
        return false;
    }
};

// The graph as a shown window; the updates it asked for are painted as the event loop would paint them.
class ShownGraph {
public:
    explicit ShownGraph(QSize size) : m_graph(filledGraph(size, m_identifier)) {
        m_graph->installEventFilter(&m_counter);
        m_graph->show();
        // The first paint comes with the window's exposure.
        for (int round = 0; round < 1000 && m_counter.paints == 0; ++round)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    CPUGraph& graph() { return *m_graph; }
    double nextIdentifier() { return ++m_identifier; }
    // False when nothing was painted.
    bool paintPending() {
        const int before = m_counter.paints;
        // What the window does when the platform asks it to paint what is due.
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(m_graph.get(), &request);
        return m_counter.paints > before;
    }
    double pixelsPerPaint() const {
        return m_counter.paints ? double(m_counter.pixels) / m_counter.paints : 0;
    }
    void resetCounts() {
        m_counter.paints = 0;
        m_counter.pixels = 0;
    }

private:
    double m_identifier = 0;
    std::unique_ptr<CPUGraph> m_graph;
    PaintCounter m_counter;
};

void NewSamplePainted(benchmark::State& state, int width, int height) {
    ShownGraph shown({width, height});
    shown.resetCounts();
    for (auto _ : state) {
        shown.graph().setLatestSampleID(shown.nextIdentifier());
        if (!shown.paintPending())
            state.SkipWithError("no paint event");
    }
    state.counters["pixels"] = shown.pixelsPerPaint();
}
BENCHMARK_CAPTURE(NewSamplePainted, 600x300, 600, 300)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(NewSamplePainted, 3000x800, 3000, 800)->MeasureProcessCPUTime();

void FullRedrawPainted(benchmark::State& state, int width, int height) {
    ShownGraph shown({width, height});
    shown.resetCounts();
    for (auto _ : state) {
        shown.graph().clearCache(false);
        shown.graph().update();
        if (!shown.paintPending())
            state.SkipWithError("no paint event");
    }
    state.counters["pixels"] = shown.pixelsPerPaint();
}
BENCHMARK_CAPTURE(FullRedrawPainted, 600x300, 600, 300)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(FullRedrawPainted, 3000x800, 3000, 800)->MeasureProcessCPUTime();

void report(const RatioReporter& reporter) {
    reporter.printRatio("renderer, one new sample against a full redraw", "StripForOneSample", "FullRedraw",
                        "below 0.10");
    std::printf("renderer, full redraw: %.1f us (goal: below 2000 us)\n",
                reporter.nanoseconds("FullRedraw") / 1000);
    for (const char* size : {"600x300", "3000x800"}) {
        reporter.printRatio(std::string("painted at ") + size + ", one new sample against a full redraw",
                            std::string("NewSamplePainted/") + size, std::string("FullRedrawPainted/") + size,
                            "at most 0.15");
    }
}

} // namespace

ORVIX_QT_BENCHMARK_MAIN_WITH(QApplication, report)
