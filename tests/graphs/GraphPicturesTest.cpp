// Pictures of filled graphs and gauges, saved under the build folder's "graphs-pictures" for looking at.
#include "PinnedLocale.h"
#include "SimulatorHistory.h"
#include "collectors/CPUStatCollector.h"
#include "graphs/BarGraph.h"
#include "graphs/CPUGraph.h"
#include "graphs/DiskSizesBarGraph.h"
#include "graphs/HistoryGraphContainer.h"
#include "graphs/RoundProgressBar.h"
#include "graphs/StatInterfaceGraphItem.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

void save(QWidget& widget, const QString& name) {
    const QString folder = QDir::current().absoluteFilePath("graphs-pictures");
    QDir().mkpath(folder);
    EXPECT_TRUE(widget.grab().save(folder + "/" + name + ".png")) << name.toStdString();
}

TEST(GraphPictures, CpuHistoryLiveAndContainer) {
    PinnedLocale locale("en_US");
    auto cpu = std::make_shared<CPUStatCollector>();
    SimulatorHistory simulator;
    ASSERT_TRUE(simulator.fetchAll(*cpu));

    auto* history = new CPUGraph;
    history->configureWithNice(true);
    history->setCollectors({graphSource(cpu)});
    history->setStorageMode(1);
    history->resize(760, 345);
    history->setLatestSampleID(cpu->idForInterval(1));
    history->grab();
    QMouseEvent move(QEvent::MouseMove, QPointF(520, 200), QPointF(520, 200), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(history, &move);
    save(*history, "cpu-history-hover");
    delete history;

    CPUGraph live;
    live.configureWithNice(false);
    live.setCollectors({graphSource(cpu)});
    live.setStorageMode(0);
    live.resize(300, 69);
    live.setLatestSampleID(cpu->idForInterval(0));
    save(live, "cpu-live");

    std::unique_ptr<HistoryGraphContainer> container(
        HistoryGraphContainer::make("CPUGraph", 1, {graphSource(cpu)}));
    static_cast<CPUGraph*>(container->graph()->graph())->configureWithNice(true);
    container->resize(780, 420);
    save(*container, "cpu-container-1-hour");
    for (int tab : {1, 3, 6}) {
        container->selectGraph(tab);
        save(*container, QStringLiteral("cpu-container-tab-%1").arg(tab));
    }
}

TEST(GraphPictures, Gauges) {
    QWidget board;
    board.resize(420, 200);
    board.setAutoFillBackground(true);
    board.setPalette(QPalette(QColor::fromRgbF(0.12f, 0.12f, 0.12f)));
    const double fractions[] = {0.25, 0.7, 1.0};
    for (int i = 0; i < 3; ++i) {
        auto* ring = new RoundProgressBar(&board);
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
    disk->data = {5, 10, 15, 20, 30, 10, 10};
    save(board, "gauges");
}

} // namespace
