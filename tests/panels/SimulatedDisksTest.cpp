// The disks panel of a server connected to the simulated agent (a Mac with an internal drive, an external
// one, a software RAID set and a network share): the volumes it shows and the pages they open, drawn into
// PNG files of the build tree to be looked at.
#include "SimulatedServerFixture.h"
#include "TestSupport.h"
#include "collectors/DisksStatCollector.h"
#include "connection/RemoteConnectionOVS.h"
#include "graphs/HistoryGraph.h"
#include "graphs/HistoryGraphContainer.h"
#include "kit/NSLabel.h"
#include "panels/StatInterfaceDiskActivity.h"
#include "panels/StatInterfaceDiskActivityItem.h"
#include "panels/StatInterfaceDiskGroup.h"
#include "panels/StatInterfaceDisks.h"
#include "panels/StatInterfaceDriveItem.h"
#include "panels/StatInterfaceLegendTextItem.h"
#include "panels/StatInterfaceScrollView.h"
#include "panels/StatInterfaceTextItem.h"

#include <QImage>

namespace {

class SimulatedDisks : public SimulatedServerFixture {
protected:
    StatInterfaceDisks* panel() {
        return qobject_cast<StatInterfaceDisks*>(server->interfaceWithKey("disks"));
    }

    // The whole document of a page's scroll view on the page colour.
    static void savePage(VKViewController* page, const QString& name, QSize size = {320, 700}) {
        QWidget* view = page->view();
        view->resize(size);
        view->show();
        QWidget* document = qobject_cast<StatInterfaceScrollView*>(view)->widget();
        QImage image(document->size(), QImage::Format_RGB32);
        image.fill(StatInterfaceScrollView::pageColor());
        document->render(&image);
        EXPECT_TRUE(image.save(TestSupport::picturePath("panels/" + name)));
    }
};

TEST_F(SimulatedDisks, ShowsTheAgentsVolumesAndTheirPages) {
    connectToAgent();
    ASSERT_NE(panel(), nullptr);
    QStringList groups;
    for (const auto& group : panel()->items())
        groups << group->bsd;
    EXPECT_EQ(groups, (QStringList{"disk0", "disk1", "disk4", "_network"}));
    QStringList rows;
    for (StatInterfaceDriveItem* tile : panel()->sortedPartitions())
        rows << tile->object<NSLabel>("name")->text();
    EXPECT_EQ(rows, (QStringList{"Macintosh HD", "Archive", "Photos & Music", "Shared"}));
    TestSupport::spin(200);
    EXPECT_TRUE(server->viewController()->view()->grab().save(
        TestSupport::picturePath("panels/panels-simulated-disks.png")));

    // The boot volume's details: space, file kinds, the activity of its disk and the busiest processes.
    const QString boot = panel()->sortedPartitions().front()->key;
    panel()->selectDetails(boot);
    ASSERT_EQ(interface.pushed.size(), 1);
    StatInterfaceDriveItem* tile = panel()->partitionItemWithKey(boot);
    auto* used = tile->object<StatInterfaceLegendTextItem>("det-used");
    const QList<StatInterfaceTextItem*>& readers = panel()->processItemsRead();
    ASSERT_EQ(readers.size(), StatInterfaceDisks::kProcessRows);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !readers.first()->label()->text().isEmpty(); }));
    EXPECT_NE(used->value()->text(), "0KB");
    EXPECT_EQ(tile->activityCollectors, QStringList{"disk0"});
    savePage(interface.pushed[0], "panels-simulated-disks-details.png");

    // The disk list, as nine volumes would open it.
    server->unblockHistoryTaps();
    panel()->selectDiskList();
    ASSERT_EQ(interface.pushed.size(), 2);
    savePage(interface.pushed[1], "panels-simulated-disks-list.png", {660, 480});

    // The space history of the boot volume, from the agent's history.
    server->unblockHistoryTaps();
    panel()->selectSpaceHistory(boot);
    ASSERT_EQ(interface.pushed.size(), 3);
    auto* volume = server->collectorForKey("disks")->findItem(boot).get();
    HistoryGraph* history = panel()->histroyGraphItemSpace()->graph()->graph();
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return volume->sampleIndex(1).valuesLoaded && history->latestSampleID() == volume->idForInterval(1);
    }));
    TestSupport::spin(200);
    savePage(interface.pushed[2], "panels-simulated-disks-space-history.png", {660, 480});
    EXPECT_FALSE(history->model().point(0).empty);
    server->cleanupFinal();
}

TEST_F(SimulatedDisks, ShowsTheAgentsDiskActivity) {
    connectToAgent();
    auto* panel = qobject_cast<StatInterfaceDiskActivity*>(server->interfaceWithKey("activity"));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->hasItems);
    panel->setMode(2);
    server->rebuildInterfaceNow();
    TestSupport::spin(200);
    EXPECT_TRUE(server->viewController()->view()->grab().save(
        TestSupport::picturePath("panels/panels-simulated-disk-activity.png")));

    // Four disks: the intermediate page, each tile named with the volumes on it.
    panel->view()->tapaction().performAction();
    ASSERT_EQ(interface.pushed.size(), 1);
    QStringList headers;
    for (const auto& tile : panel->items())
        headers << tile->header()->label();
    EXPECT_EQ(headers,
              (QStringList{"APPLE SSD AP0512Q - Macintosh HD", "WD My Passport 2627 - Photos & Music",
                           "Samsung SSD 870 EVO 4TB - Archive", "Samsung SSD 870 EVO 4TB - Archive"}));
    TestSupport::spin(300);
    savePage(interface.pushed[0], "panels-simulated-disk-activity-disks.png", {660, 480});

    // The first disk's history.
    server->unblockHistoryTaps();
    panel->items().front()->view()->tapaction().performAction();
    ASSERT_EQ(interface.pushed.size(), 2);
    auto* disk = server->collectorForKey("diskactivity")->findItem("disk0").get();
    HistoryGraph* history = panel->histroyGraphItem()->graph()->graph();
    // The graph has the history once the step of the reply that brought it is over.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return disk->sampleIndex(1).valuesLoaded && history->latestSampleID() == disk->idForInterval(1) &&
               !server->connection()->handlingReply();
    }));
    savePage(interface.pushed[1], "panels-simulated-disk-activity-history.png", {660, 480});
    EXPECT_FALSE(history->model().point(0).empty);
    server->cleanupFinal();
}

} // namespace
