// Filled graphs and gauges over the simulated agent's history: their series, tool-tips and tabs where they
// belong, each saved under the build tree's "pictures/graphs" for looking at.
#include "GraphProbe.h"
#include "PinnedLocale.h"
#include "SimulatorHistory.h"
#include "TestSupport.h"
#include "collectors/CPUStatCollector.h"
#include "graphs/BarGraph.h"
#include "graphs/CPUGraph.h"
#include "graphs/DiskSizesBarGraph.h"
#include "graphs/GraphLegendRow.h"
#include "graphs/HistoryGraphContainer.h"
#include "graphs/HistoryGraphToolTip.h"
#include "graphs/RoundProgressBar.h"
#include "graphs/StatInterfaceGraphItem.h"
#include "kit/VNKButton.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

// Returns the same image it wrote, so the pixels a test checks are those in the saved picture. The
// widget need not be shown, as grab() renders it anyway.
QImage save(QWidget& widget, const QString& name) {
    const QImage image = widget.grab().toImage();
    EXPECT_TRUE(image.save(TestSupport::picturePath("graphs/" + name + ".png"))) << name.toStdString();
    return image;
}

// The simulated load stays low: user time fills the foot of the plot, and nothing reaches its top.
void expectLowLoad(const QImage& image, const QRect& plot) {
    // Several plots pass through this helper, so a failure names the plot's size and position.
    SCOPED_TRACE(QStringLiteral("%1 by %2 at %3,%4")
                     .arg(plot.width())
                     .arg(plot.height())
                     .arg(plot.x())
                     .arg(plot.y())
                     .toStdString());
    // The row just above the plot's last one must be blue in more than nine of ten columns. Five
    // rows below the top, not one column may be blue or red.
    EXPECT_GT(GraphProbe::shareOfColumns(image, plot, plot.bottom() - 1, GraphProbe::bluish), 0.9);
    EXPECT_EQ(GraphProbe::shareOfColumns(image, plot, plot.top() + 5, GraphProbe::bluish), 0);
    EXPECT_EQ(GraphProbe::shareOfColumns(image, plot, plot.top() + 5, GraphProbe::reddish), 0);
}

// Reads the labels of the rows that the tool-tip would show. The graph is never on screen, so
// isVisible() would be false for each row; isVisibleTo() asks only about the widgets between the
// row and the tool-tip. Sorting makes the result independent of the order of the child widgets.
QStringList toolTipLabels(const HistoryGraph& graph) {
    QStringList labels;
    for (const GraphLegendRow* row : graph.toolTip()->findChildren<GraphLegendRow*>())
        if (row->isVisibleTo(graph.toolTip()))
            labels << row->label()->text();
    labels.sort();
    return labels;
}

TEST(GraphPictures, CpuHistoryLiveAndContainer) {
    PinnedLocale locale("en_US");
    auto cpu = std::make_shared<CPUStatCollector>();
    SimulatorHistory simulator;
    // Everything below draws from this history, so the test stops here if fetching fails.
    ASSERT_TRUE(simulator.fetchAll(*cpu));

    auto* history = new CPUGraph;
    history->configureWithNice(true);
    history->setCollectors({graphSource(cpu)});
    history->setStorageMode(1);
    history->resize(760, 345);
    history->setLatestSampleID(cpu->idForInterval(1));
    // Renders the graph once before the pointer moves, so that the event meets a graph that has
    // already been drawn.
    history->grab();
    QMouseEvent move(QEvent::MouseMove, QPointF(520, 200), QPointF(520, 200), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // sendEvent() delivers the move before it returns, so the picture saved next already includes
    // the hover.
    QApplication::sendEvent(history, &move);
    const QImage hovered = save(*history, "cpu-history-hover");
    expectLowLoad(hovered, GraphProbe::plotRect(*history));
    EXPECT_TRUE(history->toolTip()->isVisibleTo(history));
    EXPECT_EQ(toolTipLabels(*history), (QStringList{"Nice", "System", "User"}));
    delete history;

    CPUGraph live;
    live.configureWithNice(false);
    live.setCollectors({graphSource(cpu)});
    // Mode 0 is the live view. It reads its own newest identifier, since identifiers are kept for
    // each storage mode.
    live.setStorageMode(0);
    live.resize(300, 69);
    live.setLatestSampleID(cpu->idForInterval(0));
    expectLowLoad(save(live, "cpu-live"), GraphProbe::plotRect(live));

    std::unique_ptr<HistoryGraphContainer> container(
        HistoryGraphContainer::make("CPUGraph", 1, {graphSource(cpu)}));
    // The cast relies on the class name passed to make() above; another name there would make it
    // invalid.
    static_cast<CPUGraph*>(container->graph()->graph())->configureWithNice(true);
    container->resize(780, 420);
    save(*container, "cpu-container-1-hour");
    HistoryGraph* graph = container->graph()->graph();
    for (int tab : {1, 3, 6}) {
        SCOPED_TRACE(tab);
        container->selectGraph(tab);
        save(*container, QStringLiteral("cpu-container-tab-%1").arg(tab));
        // Tabs count from 0 and their storage modes from 1, so tabs 1, 3 and 6 show modes 2, 4 and
        // 7.
        EXPECT_EQ(graph->storageMode(), tab + 1);
        for (int other = 0; other < HistoryGraphContainer::kTabs; ++other)
            EXPECT_EQ(container->buttons()[size_t(other)]->isSelected(), other == tab) << other;
        expectLowLoad(graph->grab().toImage(), GraphProbe::plotRect(*graph));
    }
}

TEST(GraphPictures, Gauges) {
    // The gauges are children of one board, which deletes them and draws them all in a single
    // grab.
    QWidget board;
    board.resize(420, 200);
    board.setAutoFillBackground(true);
    board.setPalette(QPalette(QColor::fromRgbF(0.12f, 0.12f, 0.12f)));
    const double fractions[] = {0.25, 0.7, 1.0};
    for (int i = 0; i < 3; ++i) {
        auto* ring = new RoundProgressBar(&board);
        // The rings are 80 wide and start 90 apart, which puts their centres at x 50, 140 and 230,
        // all at y 50.
        ring->setGeometry(10 + i * 90, 10, 80, 80);
        ring->thickness = 12;
        ring->percentage = fractions[i];
    }
    auto* halfRing = new RoundProgressBar(&board);
    halfRing->setGeometry(290, 10, 100, 100);
    halfRing->half = true;
    halfRing->thickness = 14;
    halfRing->percentage = 0.6;
    auto* bar = new BarGraph(&board);
    bar->setGeometry(10, 120, 300, 10);
    bar->percentage = 0.42;
    auto* coloured = new BarGraph(&board);
    coloured->setGeometry(10, 140, 300, 10);
    coloured->percentage = 0.8;
    coloured->color = QColor::fromRgbF(1.0f, 0.164f, 0.164f);
    auto* disk = new DiskSizesBarGraph(&board);
    disk->setGeometry(10, 160, 400, 12);
    // The sizes add up to 100 over 400 points, so each unit is 4 points wide.
    disk->data = {5, 10, 15, 20, 30, 10, 10};
    const QImage image = save(board, "gauges");

    // The rings fill clockwise from the top: a quarter lights the upper right only, a whole one all round.
    const QRgb lit = QColor::fromRgbF(0.3f, 0.68f, 1.0f).rgb();
    const QRgb track = QColor::fromRgbF(0.1f, 0.1f, 0.1f).rgb();
    // This point is 24 right of and 24 above the first ring's centre, about 34 away and so within
    // the band from 28 to 40. The next point mirrors it at the lower left, which a quarter does
    // not reach.
    EXPECT_EQ(image.pixel(74, 26), lit);
    EXPECT_EQ(image.pixel(26, 74), track);
    // Four points 34 from the third ring's centre (230, 50): top, right, bottom and left.
    for (const QPoint& around : {QPoint(230, 16), QPoint(264, 50), QPoint(230, 84), QPoint(196, 50)})
        EXPECT_EQ(image.pixel(around), lit) << around.x() << "," << around.y();
    // The bars end at their fractions of 300 points.
    const QRgb empty = QColor::fromRgbF(0.078f, 0.078f, 0.078f).rgb();
    // 0.42 of 300 is 126, so the first bar ends between the probes at 120 and 130. The coloured
    // bar ends at 0.8 * 300 = 240, between 235 and 245.
    EXPECT_NE(image.pixel(10 + 120, 125), empty);
    EXPECT_EQ(image.pixel(10 + 130, 125), empty);
    EXPECT_EQ(image.pixel(10 + 235, 145), QColor::fromRgbF(1.0f, 0.164f, 0.164f).rgb());
    EXPECT_EQ(image.pixel(10 + 245, 145), empty);
    // Each size category of the disk has its colour, across the whole bar.
    const QColor first = image.pixelColor(15, 166);
    const QColor last = image.pixelColor(405, 166);
    EXPECT_GT(first.blue(), first.red() + 60);
    EXPECT_GT(last.red(), last.blue() + 60);
    // x 100 is 90 points in, within the third size (60 to 120), which must not share the first
    // one's colour.
    EXPECT_NE(image.pixel(15, 166), image.pixel(100, 166));
}

} // namespace
