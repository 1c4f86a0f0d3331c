/*
 * Shows a server's volumes as a tile of rows and, on a tap, as a card list, a details page and
 * history pages. A change in a disk collector's items only marks the structure stale; once the
 * reply is filed, collectorsFinishedReply() starts a rebuild and carries it on in pieces, keeping
 * its state in m_rebuild between turns. The rebuild brings the groups in m_items up to date, then
 * lays out the rows and the card list from them. Plain value updates skip all that and go straight
 * to the tiles already there. Pages are built on first use and found again by their string keys.
 */
#include "panels/StatInterfaceDisks.h"

#include "collectors/DisksStatCollector.h"
#include "collectors/ProcessStatCollector.h"
#include "collectors/RaidStatCollector.h"
#include "collectors/StatCollector.h"
#include "graphs/HistoryGraph.h"
#include "graphs/HistoryGraphContainer.h"
#include "graphs/StatInterfaceGraphItem.h"
#include "panels/CapitalizedWords.h"
#include "panels/DiskStructureBuilder.h"
#include "panels/LayoutGrid.h"
#include "panels/PanelKit.h"
#include "panels/PlatformFamily.h"
#include "panels/Server.h"
#include "panels/StatInterfaceDiskGroup.h"
#include "panels/StatInterfaceDriveItem.h"
#include "panels/StatInterfaceGridView.h"
#include "panels/StatInterfaceHeaderView.h"
#include "panels/StatInterfaceScrollView.h"
#include "panels/StatInterfaceTextItem.h"
#include "panels/StructuredDisks.h"
#include "panels/VKViewController.h"
#include "platform/Translations.h"

#include <QScrollBar>

#include <algorithm>
#include <limits>
#include <numeric>
#include <utility>

namespace {

constexpr int kAttributedRateKind = 6;
// The most RAID sets a volume's row names: an agent could report thousands on one device.
constexpr qsizetype kMaxRaidSetsPerVolume = 64;

// The keys of the RAID sets by their device, looked up once per volume.
QHash<QString, QStringList> raidSetsByDevice(const StatCollector* raid) {
    // Sets are filed under their device in the collector's order, so when a device has more than
    // the limit the first 64 keys stay and the later ones are dropped. A null collector gives an
    // empty hash, and no volume then finds a set.
    QHash<QString, QStringList> sets;
    if (!raid)
        return sets;
    for (const auto& item : raid->items()) {
        // The cast is unchecked: the collector handed in has to be the one filed under "raid".
        const auto& set = static_cast<const RaidStatCollectorItem&>(*item);
        if (set.bsd.isEmpty())
            continue;
        // The first set of a device makes its empty list here; later ones find it and append.
        QStringList& keys = sets[set.bsd];
        if (keys.size() < kMaxRaidSetsPerVolume)
            keys.append(set.key);
    }
    return sets;
}

// Every view the container holds goes, last first.
void emptyContainer(QWidget* container) {
    if (!container)
        return;
    // The children are copied into a list first, because each setParent(nullptr) changes the
    // container's own child list. The views are detached, not deleted, so whoever keeps them can
    // show them again.
    const QList<QWidget*> views = container->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (auto view = views.rbegin(); view != views.rend(); ++view)
        (*view)->setParent(nullptr);
}

} // namespace

StatInterfaceDisks::StatInterfaceDisks(Server* server) : StatInterface(server) {
    loadInterface();
    // The server makes its panels while it files its first data set: the volumes come once that is done.
    m_structureChanged = true;
}

StatInterfaceDisks::~StatInterfaceDisks() = default;

// All but "processes" are also in the structural list of collectorChildrenChanged(): processes
// only fill rows of the details page, so a change among them rebuilds nothing.
QStringList StatInterfaceDisks::observedCollectors() const {
    return {"disks", "diskactivity", "smart", "softraid", "raid", "diskinfo", "processes"};
}

bool StatInterfaceDisks::offersHistory() const {
    return PlatformFamily::offersHistory(int(server()->platform), server()->historySupport());
}

// Tile

void StatInterfaceDisks::loadInterface() {
    // Each volume row has its own tap action; the tile has none.
    StatsSectionsBackground* tile = makeModuleTile(0);
    // The height starts at zero because layoutRows() sets it from the rows it places.
    tile->resize(644, 0);
    tile->columns = 2;
    tile->rowHeight = 35;
    addTileHeader(translatedString("DISKS"));
}

// Everything a rebuild must remember between two turns. It can be thrown away at any phase: tiles
// already applied stay in m_items, and the next rebuild resets their marks in its Groups phase
// before it relies on them.
struct StatInterfaceDisks::Rebuild {
    // The structure is made, the panel's groups readied, the structure's volumes applied, the groups the
    // structure did not meet dropped, and the rows laid out.
    enum class Phase { Structure, Groups, Volumes, Prune, Finish };

    Rebuild(DiskCollectors collectors, qint64 platform) : builder(std::move(collectors), platform) {}

    Phase phase = Phase::Structure;
    DiskStructureBuilder builder;
    std::vector<DiskGroupEntry> structure;
    QHash<QString, QStringList> raidSets;
    // Bare pointers to groups that m_items owns. Each group is allocated on its own, so the
    // pointers hold when m_items grows; they are good until the end of the Prune phase, which
    // erases groups, and Finish no longer uses them.
    QHash<QString, StatInterfaceDiskGroup*> groups;
    // The next volume to apply: its group's place in the structure, and its own in the group.
    size_t entry = 0;
    // Goes back to zero each time entry moves on.
    size_t partition = 0;
    // The next of the panel's groups to prune.
    size_t pruned = 0;
};

// Runs a whole rebuild in one call: a deadline that never expires lets continueRebuild() return
// only when the work is done. A rebuild already under way is replaced and starts over with the
// collectors as they are now.
void StatInterfaceDisks::rebuildInterface() {
    m_rebuild = std::make_unique<Rebuild>(server()->diskCollectors(), server()->platform);
    continueRebuild(QDeadlineTimer(QDeadlineTimer::Forever));
    m_rebuild.reset();
}

// The deadline is looked at only after a piece, so even a turn that has already expired moves the
// rebuild forward and repeated calls come to an end.
bool StatInterfaceDisks::continueRebuild(const QDeadlineTimer& turn) {
    while (!rebuildPiece(turn)) {
        if (turn.hasExpired())
            return false;
    }
    return true;
}

// Does one step of the current phase. Only Finish answers true; a change of phase is a piece of
// its own and answers false, which gives continueRebuild() the chance to stop in between.
bool StatInterfaceDisks::rebuildPiece(const QDeadlineTimer& turn) {
    // The most volumes a piece applies.
    constexpr size_t kPieceVolumes = 32;
    Rebuild& rebuild = *m_rebuild;
    switch (rebuild.phase) {
    case Rebuild::Phase::Structure:
        // The builder gets the deadline too, as this phase can take many turns. Its result is
        // taken only once it reports that it is done.
        if (rebuild.builder.advance(turn)) {
            rebuild.structure = rebuild.builder.take();
            rebuild.phase = Rebuild::Phase::Groups;
        }
        return false;
    case Rebuild::Phase::Groups:
        rebuild.raidSets = raidSetsByDevice(server()->collectorForKey("raid"));
        // The groups and tiles of the last rebuild are kept and marked as not met. applyVolumes()
        // sets exists again for those still in the structure, so this has to come before the first
        // volume is applied.
        for (const auto& group : m_items) {
            group->resetItems();
            group->exists = false;
            rebuild.groups.insert(group->bsd, group.get());
        }
        rebuild.phase = Rebuild::Phase::Volumes;
        return false;
    case Rebuild::Phase::Volumes:
        // An empty structure comes here at once: no group is met, and the Prune phase then drops
        // them all.
        if (rebuild.entry == rebuild.structure.size()) {
            rebuild.phase = Rebuild::Phase::Prune;
            return false;
        }
        applyVolumes(rebuild.structure[rebuild.entry], kPieceVolumes);
        return false;
    case Rebuild::Phase::Prune:
        // Erasing waits until every group has been through pruneGroup(), for two reasons: the
        // pruned index would point at the wrong group if m_items shrank midway, and the groups
        // erased here have let go of their rows by then. The condition must stay the opposite of
        // the one in pruneGroup().
        if (rebuild.pruned == m_items.size()) {
            std::erase_if(m_items,
                          [](const auto& group) { return !group->exists || group->partitions.empty(); });
            rebuild.phase = Rebuild::Phase::Finish;
            return false;
        }
        pruneGroup(*m_items[rebuild.pruned++]);
        return false;
    case Rebuild::Phase::Finish:
        break;
    }
    // The last phase runs as one piece. The rows are made before the groups update, so that new
    // rows get their values in the same pass, and the card list is placed from the final set of
    // volumes.
    layoutRows();
    for (const auto& group : m_items)
        group->update();
    placeDiskList();
    hasItems = !m_items.empty();
    view()->update();
    server()->rebuildInterface();
    return true;
}

// Applies the next volumes of one entry and remembers where it stopped. With 70 volumes and a
// count of 32, three calls move the position from 0 to 32, 64 and 70; only the third goes on to
// the activity keys and the sorting, then steps to the next entry.
void StatInterfaceDisks::applyVolumes(const DiskGroupEntry& entry, size_t count) {
    Rebuild& rebuild = *m_rebuild;
    // An unknown key gives a null pointer, and the new group is filed at once so that the
    // following pieces of this entry find it instead of making another.
    StatInterfaceDiskGroup* group = rebuild.groups.value(entry.groupKey);
    if (!group) {
        auto made = std::make_unique<StatInterfaceDiskGroup>();
        made->bsd = entry.groupKey;
        made->parent = this;
        group = m_items.emplace_back(std::move(made)).get();
        rebuild.groups.insert(group->bsd, group);
    }
    group->exists = true;
    // An entry without volumes gives an end of zero: nothing is added, and the entry is finished
    // in this same call.
    const size_t end = std::min(entry.partitions.size(), rebuild.partition + count);
    for (; rebuild.partition < end; ++rebuild.partition)
        group->addPartition(entry.partitions[rebuild.partition], rebuild.raidSets);
    if (rebuild.partition < entry.partitions.size())
        return;
    // This waits for the last piece so that it reaches all the group's tiles once, the ones kept
    // from earlier rebuilds included.
    for (const auto& tile : group->partitions)
        tile->updateActivtyCollectors(entry.activityCollectors);
    group->sortItems();
    ++rebuild.entry;
    rebuild.partition = 0;
}

// Works on one group per piece. A group that stays loses only its outdated tiles; one about to be
// erased also has its remaining tiles cut off from the panel.
void StatInterfaceDisks::pruneGroup(StatInterfaceDiskGroup& group) {
    group.removeOldItems();
    if (group.exists && !group.partitions.empty())
        return;
    for (const auto& tile : group.partitions) {
        // A tile can outlive its group, for example through m_detailsTile, so it must not keep
        // pointing at the panel it has left.
        tile->parent = nullptr;
        if (QWidget* row = tile->view())
            row->setParent(nullptr);
    }
}

// Takes every row off the tile and puts back the first ones in sorted order. A volume that drops
// out of the first eight keeps its built row, detached, and can use it again when it moves back
// up.
void StatInterfaceDisks::layoutRows() {
    size_t volumes = 0;
    for (const auto& group : m_items) {
        volumes += group->partitions.size();
        for (const auto& tile : group->partitions) {
            tile->parent = this;
            if (QWidget* row = tile->view())
                row->setParent(nullptr);
        }
    }
    QList<QWidget*> rows;
    for (StatInterfaceDriveItem* tile : firstPartitions(kShownRows)) {
        // A row is built the first time its volume is among those shown. Its fixed texts and
        // status are filled here because no later step of the rebuild calls these two.
        if (!tile->view()) {
            tile->loadInterface();
            tile->updateStaticItems();
            tile->updateStatus();
        }
        StatsSectionsBackground* row = tile->view();
        rows.append(row);
        // The action is set on every layout, since the number of volumes can cross the limit: with
        // 8 volumes a row opens its own details, with 9 all eight rows open the list. It carries
        // the key and not the tile, so a tap looks the volume up afresh.
        row->setTapaction(
            volumes <= size_t(kShownRows)
                ? VNKTargetItem::itemWithTarget(this, &StatInterfaceDisks::selectDetails, QVariant(tile->key))
                : VNKTargetItem::itemWithTarget(this, &StatInterfaceDisks::selectDiskList));
    }
    // The old fillers go before the grid is laid out again. A filler already destroyed with its
    // parent reads as null here, and deleting null does nothing.
    for (const QPointer<QWidget>& filler : std::as_const(m_rowFillers))
        delete filler.data();
    // layoutGrid() may append empty views to the list it is given, so the count is taken before
    // the call. With 5 volumes, whatever stands from index 5 on afterwards is a filler to remember
    // for the next layout.
    const qsizetype shown = rows.size();
    GridOptions options;
    options.columns = 2;
    options.vStart = 34;
    options.hSpacing = 10;
    options.hStart = 15;
    const int height = layoutGrid(rows, view(), options);
    m_rowFillers.clear();
    for (qsizetype index = shown; index < rows.size(); ++index)
        m_rowFillers.append(rows[index]);
    // Only the height changes; the place and width of the tile are left as they were.
    view()->setGeometry(view()->x(), view()->y(), view()->width(), height + 15);
}

// Asks the groups in turn, each through its own hash, so the cost grows with the number of groups
// and not of volumes. Null means that the volume is gone, and callers have to expect it.
StatInterfaceDriveItem* StatInterfaceDisks::partitionItemWithKey(const QString& key) const {
    for (const auto& group : m_items) {
        if (StatInterfaceDriveItem* tile = group->partitionWithKey(key))
            return tile;
    }
    return nullptr;
}

// The largest possible count is cut down to the number of tiles in firstTiles(), which makes this
// a full sort.
std::vector<StatInterfaceDriveItem*> StatInterfaceDisks::sortedPartitions() const {
    return firstPartitions(std::numeric_limits<size_t>::max());
}

// The pointers returned own nothing: they are good only while the groups, or another holder, keep
// the tiles.
std::vector<StatInterfaceDriveItem*> StatInterfaceDisks::firstPartitions(size_t count) const {
    std::vector<StatInterfaceDriveItem*> first;
    for (const auto& tile : firstTiles(count))
        first.push_back(tile.get());
    return first;
}

// Sorts positions instead of the shared pointers themselves, so only the tiles asked for are
// copied. For the 8 rows out of 3000 volumes, eight are put in order and the rest are left
// unsorted.
std::vector<std::shared_ptr<StatInterfaceDriveItem>> StatInterfaceDisks::firstTiles(size_t count) const {
    std::vector<const std::shared_ptr<StatInterfaceDriveItem>*> tiles;
    for (const auto& group : m_items) {
        for (const auto& tile : group->partitions)
            tiles.push_back(&tile);
    }
    // Volumes that sort alike keep the order of their groups.
    std::vector<size_t> order(tiles.size());
    std::iota(order.begin(), order.end(), size_t(0));
    const auto shown = order.begin() + qsizetype(std::min(count, order.size()));
    // A partial sort does not keep equal elements in order by itself, so the position decides a
    // tie. Without it, volumes that compare equal could swap places from one layout to the next.
    std::partial_sort(order.begin(), shown, order.end(), [&tiles](size_t left, size_t right) {
        const int compared = (*tiles[left])->sort(**tiles[right]);
        return compared != 0 ? compared < 0 : left < right;
    });
    std::vector<std::shared_ptr<StatInterfaceDriveItem>> first;
    first.reserve(size_t(shown - order.begin()));
    for (auto at = order.begin(); at != shown; ++at)
        first.push_back(*tiles[*at]);
    return first;
}

// Updates

void StatInterfaceDisks::collectorChildrenChanged(StatCollector* collector) {
    static const QStringList structural{"disks", "diskactivity", "smart", "softraid", "raid", "diskinfo"};
    if (collector && structural.contains(collector->statType())) {
        m_structureChanged = true;
        // A rebuild under way works from a structure that is now out of date, so it is dropped
        // here; the raised flag makes collectorsFinishedReply() begin a new one.
        m_rebuild.reset();
    }
}

// False means that the turn ran out with work left, and a further call goes on from there. The
// flag is cleared as the rebuild starts, so that such calls continue it and do not begin again.
bool StatInterfaceDisks::collectorsFinishedReply(const QDeadlineTimer& turn) {
    if (std::exchange(m_structureChanged, false))
        m_rebuild = std::make_unique<Rebuild>(server()->diskCollectors(), server()->platform);
    if (!m_rebuild)
        return true;
    if (!continueRebuild(turn))
        return false;
    m_rebuild.reset();
    return true;
}

// Mode 0 stands for the current values; any other mode goes to the graphs of the history pages.
void StatInterfaceDisks::collectorUpdatedForInterval(StatCollector* collector, int mode) {
    if (mode == 0)
        updateWithStatCollector(collector);
    else
        updateHistoryWithStatCollector(collector, mode);
}

void StatInterfaceDisks::updateWithStatCollector(StatCollector* collector) {
    if (!collector)
        return;
    // The types "softraid" and "diskinfo" match no branch: they reach the volumes only through a
    // rebuild.
    const QString type = collector->statType();
    if (type == "diskactivity") {
        for (const auto& group : m_items)
            group->updateActivity();
    } else if (type == "disks") {
        for (const auto& group : m_items)
            group->update();
    } else if (type == "smart" || type == "raid") {
        for (const auto& group : m_items) {
            for (const auto& tile : group->partitions)
                tile->updateStatus();
        }
    } else if (auto* processes = dynamic_cast<ProcessStatCollector*>(collector)) {
        updateProcesses(processes);
    }
}

void StatInterfaceDisks::updateProcesses(ProcessStatCollector* collector) {
    const qint64 platform = server()->platform;
    // The two lists stay empty until loadHistoryPage() has made the process rows, and cleanup()
    // empties them again, so updates that arrive without a details page end here.
    if (protocol() < 3 || platform < 2 || platform > 13 || m_processItemsRead.isEmpty() ||
        m_processItemsWrite.isEmpty())
        return;
    // The plus sign turns the lambda, which captures nothing, into a plain function pointer.
    fillProcessRows(
        m_processItemsRead, *collector, &ProcessStatCollectorItem::sortDiskRead,
        +[](const ProcessStatCollectorItem& process) { return formatRateAttributed(process.diskRead); });
    fillProcessRows(
        m_processItemsWrite, *collector, &ProcessStatCollectorItem::sortDiskWrite,
        +[](const ProcessStatCollectorItem& process) { return formatRateAttributed(process.diskWrite); });
}

void StatInterfaceDisks::updateHistoryWithStatCollector(StatCollector* collector, int mode) {
    if (!collector)
        return;
    if (collector->statType() == "disks")
        refreshHistory(graphIn(m_histroyGraphItemSpace), collector, mode);
    else if (collector->statType() == "diskactivity")
        refreshHistory(graphIn(m_histroyGraphItemActivity), collector, mode);
}

// Pages

void StatInterfaceDisks::loadHistoryPage() {
    // The details page is made once and shared by all volumes; selectDetails() exchanges the
    // sections in it. The scroll view is registered before setupScrollView(), which is given only
    // its key.
    auto* scroll = new StatInterfaceScrollView;
    interfaceObjects().insert("det-sv", scroll);
    auto* page = new VKViewController;
    page->setView(scroll);
    page->setTitle(capitalizedWords(translatedString("DISKS")));
    page->setBackAction(VNKTargetItem::itemWithTarget(this, &StatInterfaceDisks::closedDetails));
    interfaceObjects().insert("det-vc", page);
    setupScrollView("det-sv", "det-svc");
    // Returning here leaves "det-processview" unregistered, and selectDetails() then shows the
    // page without a process section.
    if (protocol() < 3 || server()->platform != 7)
        return;

    auto* processes = new StatsSectionsBackground;
    processes->resize(320, 170);
    interfaceObjects().insert("det-processview", processes);
    auto* reads = new QWidget;
    reads->resize(320, 150);
    auto* writes = new QWidget;
    writes->resize(320, 150);
    m_processItemsRead = makeProcessRows(reads);
    m_processItemsWrite = makeProcessRows(writes);
    GridOptions options;
    options.vStart = 10;
    options.hSpacing = 10;
    options.hStart = 10;
    layoutGrid(QList<QWidget*>{reads, writes}, processes, options);
}

// The rows start blank and are filled by updateProcesses(). The caller keeps the returned list,
// which is how the rows are reached later.
QList<StatInterfaceTextItem*> StatInterfaceDisks::makeProcessRows(QWidget* column) {
    QList<StatInterfaceTextItem*> rows;
    QList<QWidget*> views;
    for (int index = 0; index < kProcessRows; ++index) {
        StatInterfaceTextItem* row = makeTextItem(kAttributedRateKind, "");
        rows.append(row);
        views.append(row);
    }
    GridOptions options;
    options.columns = 1;
    options.vStart = 0;
    options.hSpacing = 0;
    options.hStart = 0;
    layoutGrid(views, column, options);
    return rows;
}

// The prefix names all the objects of the page: "h-space" gives "h-space-sv", "h-space-svc" and
// "h-space-vc". The last one is the key that historyTile() looks for, so the two must agree.
HistoryGraphContainer* StatInterfaceDisks::makeHistoryPage(const QString& prefix, const QString& title,
                                                           const QString& graphClass,
                                                           void (StatInterfaceDisks::*closed)()) {
    auto* scroll = new StatInterfaceScrollView;
    interfaceObjects().insert(prefix + "-sv", scroll);
    auto* page = new VKViewController;
    page->setView(scroll);
    page->setTitle(title);
    page->setBackAction(VNKTargetItem::itemWithTarget(this, closed));
    interfaceObjects().insert(prefix + "-vc", page);
    setupScrollView(prefix + "-sv", prefix + "-svc");
    HistoryGraphContainer* container = makeHistoryGraphContainer(graphClass, 7, {});
    addViewsToScrollView({container}, prefix + "-sv", true);
    return container;
}

void StatInterfaceDisks::loadSpaceHistoryPage() {
    if (!offersHistory())
        return;
    m_histroyGraphItemSpace = makeHistoryPage("h-space", translatedString("Space"), "DiskGraph",
                                              &StatInterfaceDisks::closedSpaceHistory);
}

void StatInterfaceDisks::loadActivityHistoryPage() {
    if (!offersHistory())
        return;
    m_histroyGraphItemActivity =
        makeHistoryPage("h-activity", capitalizedWords(translatedString("DISK ACTIVITY")),
                        "DiskActivityGraph", &StatInterfaceDisks::closedActivityHistory);
}

void StatInterfaceDisks::loadIntermediatePage() {
    auto* scroll = new StatInterfaceScrollView;
    interfaceObjects().insert("int-sv", scroll);
    auto* page = new VKViewController;
    page->setView(scroll);
    page->setTitle(capitalizedWords(translatedString("DISKS")));
    interfaceObjects().insert("int-vc", page);
    setupScrollViewWithGrid("int-sv", "int-svc");
    if (auto* grid = object<StatInterfaceGridView>("int-svc"))
        grid->setColumns(0);
    // Scrolled or resized, the page shows other cards.
    const QScrollBar* scroller = scroll->verticalScrollBar();
    // The connections belong to the panel as receiver, so they end when either side is destroyed.
    connect(scroller, &QScrollBar::valueChanged, this, &StatInterfaceDisks::showCardsInSight);
    connect(scroller, &QScrollBar::rangeChanged, this, &StatInterfaceDisks::showCardsInSight);
    connect(object<StatInterfaceGridView>("int-svc"), &StatInterfaceGridView::placesMoved, this,
            &StatInterfaceDisks::showCardsInSight);
}

// The page is built once, but its places are set on every opening.
void StatInterfaceDisks::selectDiskList() {
    if (!interfaceObjects().contains("int-vc"))
        loadIntermediatePage();
    placeDiskList();
    server()->showPage(object<VKViewController>("int-vc"));
}

// Also called at the end of each rebuild, where it does nothing as long as the list page has not
// been opened.
void StatInterfaceDisks::placeDiskList() {
    auto* grid = object<StatInterfaceGridView>("int-svc");
    if (!grid)
        return;
    // The list is refilled before the grid changes, because a signal from the grid or the scroll
    // bar runs showCardsInSight(), which reads it. It holds weak pointers, so it keeps no volume
    // alive.
    m_listed.clear();
    for (const auto& tile : firstTiles(std::numeric_limits<size_t>::max()))
        m_listed.push_back(tile);
    grid->setPlaces(int(m_listed.size()), StatInterfaceDriveItem::cardSize());
    grid->layoutItems();
    object<StatInterfaceScrollView>("int-sv")->fitDocument();
    showCardsInSight();
}

void StatInterfaceDisks::showCardsInSight() {
    auto* scroll = object<StatInterfaceScrollView>("int-sv");
    auto* grid = object<StatInterfaceGridView>("int-svc");
    if (!scroll || !grid)
        return;
    // The range includes first and leaves out end: with 4 and 20, places 4 to 19 have cards and
    // all others are unloaded.
    const auto [first, end] = grid->placesNear(scroll->spanNearSight());
    for (int place = 0; place < int(m_listed.size()); ++place) {
        // A volume that has gone is skipped, but its place still counts, so the numbers of those
        // after it keep matching the grid.
        const std::shared_ptr<StatInterfaceDriveItem> tile = m_listed[size_t(place)].lock();
        if (!tile)
            continue;
        if (place < first || place >= end) {
            tile->unloadIntermediateView();
            continue;
        }
        // A card is filled right after it is made; one that is already built is left to the
        // regular updates.
        if (!tile->isBuilt("int-view")) {
            tile->loadIntermediateView();
            tile->update();
        }
        auto* card = tile->object<StatsSectionsBackground>("int-view");
        card->setTapaction(
            VNKTargetItem::itemWithTarget(this, &StatInterfaceDisks::selectDetails, QVariant(tile->key)));
        // A card already in its place is not set again, as this runs on every scroll step.
        if (grid->placeView(place) != card)
            grid->setPlaceView(place, card);
    }
}

void StatInterfaceDisks::selectDetails(const QString& key) {
    if (!interfaceObjects().contains("det-vc"))
        loadHistoryPage();
    StatInterfaceDriveItem* tile = partitionItemWithKey(key);
    if (!tile)
        return;
    // The page is emptied only once the volume is found, so a tap on one that has gone leaves the
    // page as it was. The views of the volume shown before are only detached and can be shown
    // again.
    emptyContainer(object<QWidget>("det-svc"));
    if (!tile->isBuilt("det-view-space")) {
        tile->loadDetailsView();
        tile->update();
        tile->updateActivity();
    }
    // Other volumes, and those without a disk collector, get an empty action, so their space and
    // activity sections open no history.
    const bool tappable = tile->diskCollector && tile->diskCollector->type == 0;
    const auto sectionAction = [&](void (StatInterfaceDisks::*select)(const QString&)) {
        return tappable ? VNKTargetItem::itemWithTarget(this, select, QVariant(key)) : VNKTargetItem();
    };
    QList<QWidget*> sections;
    if (auto* space = tile->object<StatsSectionsBackground>("det-view-space")) {
        space->setTapaction(sectionAction(&StatInterfaceDisks::selectSpaceHistory));
        sections.append(space);
    }
    if (auto* sizes = tile->object<QWidget>("det-view-sizes"); sizes && tile->hasSizes)
        sections.append(sizes);
    if (auto* activity = tile->object<StatsSectionsBackground>("det-activity-view")) {
        activity->setTapaction(sectionAction(&StatInterfaceDisks::selectActivityHistory));
        sections.append(activity);
    }
    if (auto* processes = object<QWidget>("det-processview"))
        sections.append(processes);
    addViewsToScrollView(sections, "det-sv", false);
    // The page keeps its volume's views, and so the volume, while it shows them.
    for (const auto& group : m_items) {
        for (const auto& member : group->partitions) {
            // The lookup gave a bare pointer, so the shared owner is found by comparing addresses.
            // Assigning it releases the volume of the previous details page, whose views have been
            // taken out above.
            if (member.get() == tile)
                m_detailsTile = member;
        }
    }
    auto* page = object<VKViewController>("det-vc");
    page->setTitle(tile->displayName());
    server()->showPage(page);
    // Paired with the call in closedDetails(), which takes the selection back.
    selectProcesses("disks", true);
}

// Null means that the server offers no history or that the volume is gone. A tile in return also
// tells the caller that the page exists, since the loaders give up only on the condition already
// checked here.
StatInterfaceDriveItem* StatInterfaceDisks::historyTile(const QString& pageKey,
                                                        void (StatInterfaceDisks::*load)(),
                                                        const QString& key) {
    if (!offersHistory())
        return nullptr;
    if (!interfaceObjects().contains(pageKey))
        (this->*load)();
    return partitionItemWithKey(key);
}

void StatInterfaceDisks::selectSpaceHistory(const QString& key) {
    StatInterfaceDriveItem* tile = historyTile("h-space-vc", &StatInterfaceDisks::loadSpaceHistoryPage, key);
    if (!tile)
        return;
    auto* page = object<VKViewController>("h-space-vc");
    std::vector<std::shared_ptr<GraphSampleSource>> sources;
    // A volume without a disk collector opens the page with no sources, and the "disks" collector
    // then gets an empty selection key.
    if (tile->diskCollector) {
        tile->diskCollector->selected = true;
        sources.push_back(graphSource(tile->diskCollector));
        page->setTitle(tile->diskCollector->name);
    }
    if (StatCollector* disks = server()->collectorForKey("disks")) {
        disks->needsUpdate = true;
        disks->selected = true;
        disks->setSelectionKey(tile->diskCollector ? tile->diskCollector->key : QString());
    }
    server()->showPage(page);
    showItemHistoryFromStart(graphIn(m_histroyGraphItemSpace), std::move(sources));
}

// One volume can lie on several disks, and each disk found becomes a source of the same graph.
void StatInterfaceDisks::selectActivityHistory(const QString& key) {
    StatInterfaceDriveItem* tile =
        historyTile("h-activity-vc", &StatInterfaceDisks::loadActivityHistoryPage, key);
    if (!tile)
        return;
    std::vector<std::shared_ptr<GraphSampleSource>> sources;
    if (StatCollector* activity = server()->collectorForKey("diskactivity")) {
        for (const QString& diskKey : tile->activityCollectors) {
            if (const auto disk = activity->itemWithKey(diskKey)) {
                disk->selected = true;
                sources.push_back(graphSource(disk));
            }
        }
        activity->needsUpdate = true;
        activity->selected = true;
        // The selection names all the disks in one string: the keys "a" and "b" become "a,b". A
        // key the collector does not know gives no source above but is still part of it.
        activity->setSelectionKey(tile->activityCollectors.join(","));
    }
    server()->showPage(object<VKViewController>("h-activity-vc"));
    showItemHistoryFromStart(graphIn(m_histroyGraphItemActivity), std::move(sources));
}

void StatInterfaceDisks::closedDetails() {
    selectProcesses("disks", false);
    // If a rebuild has dropped the volume from its group in the meantime, this can be what finally
    // frees it.
    m_detailsTile.reset();
}

void StatInterfaceDisks::closedSpaceHistory() {
    closeItemHistory("disks", graphIn(m_histroyGraphItemSpace), m_cacheClearDelay);
}

void StatInterfaceDisks::closedActivityHistory() {
    closeItemHistory("diskactivity", graphIn(m_histroyGraphItemActivity), m_cacheClearDelay);
}

// Lets go of everything that points at groups, tiles or views before they are destroyed. The
// rebuild has to go before m_items, because it holds bare pointers to the groups, and the base
// class comes last.
void StatInterfaceDisks::cleanup() {
    m_histroyGraphItemSpace = nullptr;
    m_histroyGraphItemActivity = nullptr;
    m_detailsTile.reset();
    m_listed.clear();
    m_structureChanged = false;
    m_rebuild.reset();
    for (const auto& group : m_items)
        group->cleanup();
    m_items.clear();
    m_processItemsRead.clear();
    m_processItemsWrite.clear();
    StatInterface::cleanup();
}
