// A graph shown in a window of its own takes new samples one by one, each painted as the window paints
// what is due: what the window then shows must be what a full redraw of the graph draws. Also run at a
// device pixel ratio of 2 (see CMakeLists.txt).
#include "FakeGraphSource.h"
#include "TestSupport.h"
#include "graphs/CPUGraph.h"
#include "graphs/HistoryGraphRegistry.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QPaintEvent>

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// The area of every paint event of a widget.
class PaintedAreas : public QObject {
public:
    std::vector<qint64> areas;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            qint64 area = 0;
            for (const QRect& rect : static_cast<QPaintEvent*>(event)->region())
                area += qint64(rect.width()) * rect.height();
            areas.push_back(area);
        }
        return false;
    }
};

// Wavy values in every slot, with a sample missing now and then.
void fillWaves(FakeGraphSource& source, qint64 first, qint64 last, double scale) {
    for (qint64 id = first; id <= last; ++id) {
        if (id % 53 == 0)
            continue;
        const double t = double(id);
        source.samples[id] = {
            1000 + t,
            {scale * (30 + 20 * std::sin(t / 9)), scale * (20 + 15 * std::sin(t / 4)), scale * 5, 0, 0, 0}};
    }
}

// What the window shows, as the same format as a grab.
QImage shown(QWidget& window) {
    const auto* picture = dynamic_cast<QImage*>(window.backingStore()->paintDevice());
    return picture ? picture->convertToFormat(QImage::Format_RGB32) : QImage();
}

void paintWhatIsDue(QWidget& window) {
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(&window, &request);
}

struct Case {
    const char* name;
    const char* graphClass;
    QSize size;
    qint64 mode;
    bool legend;
    int pointsPerStep;
    // Each new sample paints a strip only (elsewhere some or all paint the whole graph).
    bool strips;
};

TEST(GraphStripRepaint, WhatTheWindowShowsIsWhatAFullRedrawDraws) {
    const Case cases[] = {
        {"one pixel a point", "CPUGraph", {600, 300}, 0, false, 1, true},
        {"three points at a time", "CPUGraph", {600, 300}, 0, false, 3, true},
        {"a stretched picture", "CPUGraph", {1200, 250}, 0, false, 1, true},
        {"half a pixel a point", "CPUGraph", {300, 69}, 0, false, 1, false},
        {"four samples a point, with the legend", "NetworkGraph", {300, 89}, 0, true, 1, false},
        {"history grid", "CPUGraph", {1880, 345}, 1, false, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<HistoryGraph> graph(HistoryGraphRegistry::makeGraph(c.graphClass));
        if (auto* cpu = dynamic_cast<CPUGraph*>(graph.get()))
            cpu->configureWithNice(true);
        auto source = std::make_shared<FakeGraphSource>();
        const double scale = c.graphClass == std::string("CPUGraph") ? 1 : 1000;
        fillWaves(*source, 1, 2000, scale);
        graph->setCollectors({source});
        graph->setStorageMode(c.mode);
        graph->setLegend(c.legend);
        graph->resize(c.size);
        double latest = 1000;
        graph->setLatestSampleID(latest);
        PaintedAreas painted;
        graph->installEventFilter(&painted);
        graph->show();
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !painted.areas.empty(); }, 30000));

        const qint64 whole = qint64(c.size.width()) * c.size.height();
        for (int step = 0; step < 40; ++step) {
            latest += c.pointsPerStep;
            graph->setLatestSampleID(latest);
            painted.areas.clear();
            paintWhatIsDue(*graph);
            // Views over the graph whose texts changed have it painted under them too.
            ASSERT_FALSE(painted.areas.empty()) << "after sample " << latest;
            if (c.strips) {
                EXPECT_LT(*std::max_element(painted.areas.begin(), painted.areas.end()), whole / 10)
                    << "after sample " << latest;
            }
            const QImage window = shown(*graph);
            const QImage redrawn = graph->grab().toImage().convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(window.size(), redrawn.size());
            ASSERT_TRUE(window == redrawn) << "after sample " << latest;
        }
    }
}

} // namespace
