/*
 * Builds a volume's views on demand, registers them under short keys, and fills them from
 * collector samples. The load methods create and register views; the update methods look each one
 * up by key, so they work with whichever sets exist at the time. takePartition has to come before
 * loadDetailsView, because its flags decide which sections are built. Disk keys may arrive before
 * or after the activity graph is made: they are stored first and bound to the graph as soon as
 * both are there. The row's health mark follows its own path through updateStatus, which remembers
 * the last state so that it lays the row out only on a change.
 */
#include "panels/StatInterfaceDriveItem.h"

#include "collectors/DiskActivityStatCollector.h"
#include "collectors/DisksStatCollector.h"
#include "collectors/RaidStatCollector.h"
#include "collectors/SMARTStatCollector.h"
#include "graphs/DiskSizesBarGraph.h"
#include "graphs/HistoryGraph.h"
#include "graphs/RoundProgressBar.h"
#include "graphs/StatInterfaceGraphItem.h"
#include "kit/ImageView.h"
#include "kit/KitImage.h"
#include "kit/NSLabel.h"
#include "kit/ValueFormat.h"
#include "panels/LayoutGrid.h"
#include "panels/PanelConstraints.h"
#include "panels/PanelKit.h"
#include "panels/PinnedGeometry.h"
#include "panels/Server.h"
#include "panels/StatInterfaceBarGraphItem.h"
#include "panels/StatInterfaceDisks.h"
#include "panels/StatInterfaceHeaderView.h"
#include "panels/StatInterfaceLegendTextItem.h"
#include "panels/StatInterfaceTextItem.h"
#include "panels/StructuredDisks.h"
#include "platform/CFormat.h"
#include "platform/Translations.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Value kinds handed to the makers of text rows: sizes for the space legends, rates for Read and
// Write, counts for the operations per second.
constexpr int kSizeKind = 4;
constexpr int kRateKind = 2;
constexpr int kCountKind = 7;

// Slots of a volume sample.
constexpr int kUsed = 0;
constexpr int kFree = 1;
constexpr int kSize = 2;
// Runs up to 100 for a full volume; update divides it by 100 for the bars and the ring.
constexpr int kPercentage = 3;

// The agent's figures, as shown: nothing that is not a number.
double shown(double value) {
    // NaN and the infinities become 0. Without this a single NaN would turn a whole sum in
    // updateActivity into NaN.
    return std::isfinite(value) ? value : 0;
}

// One image per legend row of the sizes section, six in all, to match the six categories in
// updateSizes and the three pairs in makeSizesSection. The colours belong to ranks, not to
// categories: blue marks whichever category is largest at the moment.
const std::array<const char*, 6> sizeLegendImages{"stats-label-blue",   "stats-label-green",
                                                  "stats-label-red",    "stats-label-orange",
                                                  "stats-label-purple", "stats-label-yellow"};

GridOptions rowOptions(int top, int spacing, int start) {
    GridOptions options;
    options.top = top;
    options.hSpacing = spacing;
    options.hStart = start;
    return options;
}

GridOptions bottomRowOptions(int bottom) {
    GridOptions options;
    options.bottom = bottom;
    options.hSpacing = 10;
    options.hStart = 10;
    return options;
}

// A slot of the newest live sample of the item; 0 without one.
double newestLive(const StatCollectorItem* item, int slot) {
    return item ? shown(item->sampleAtIndex(0, 0).value(slot)) : 0;
}

} // namespace

StatInterfaceDriveItem::StatInterfaceDriveItem() = default;

// A section that was never built is looked up as null, and deleting null does nothing. The same
// holds for m_view, a QPointer that turns null if the row is destroyed elsewhere first.
StatInterfaceDriveItem::~StatInterfaceDriveItem() {
    // The views stand in the panel and its pages; they go with the tile.
    for (const char* section : {"int-view", "det-view-space", "det-view-sizes", "det-activity-view"})
        delete object<QWidget>(section);
    delete m_view;
}

Server* StatInterfaceDriveItem::server() const {
    // Null once cleanup has cut the link to the panel, so callers test the result before asking
    // for a collector.
    return parent ? parent->server() : nullptr;
}

int StatInterfaceDriveItem::sort(const StatInterfaceDriveItem& other) const {
    // Only the exact path "/" counts as boot, so "/" named "zeta" still comes before a volume
    // named "alpha". A tile without a collector is compared as a non-boot volume with an empty
    // name, which puts it ahead of the named non-boot ones.
    const bool boot = diskCollector && diskCollector->path == u"/";
    const bool otherBoot = other.diskCollector && other.diskCollector->path == u"/";
    if (boot != otherBoot)
        return boot ? -1 : 1;
    // Read in place: a sort of thousands of volumes compares their names many times over.
    static const QString none;
    // Both branches are lvalues of QString, so the reference binds to the stored name or to the
    // static empty one and no temporary string is made.
    const QString& name = diskCollector ? diskCollector->name : none;
    const QString& otherName = other.diskCollector ? other.diskCollector->name : none;
    return name.compare(otherName, Qt::CaseInsensitive);
}

// Views

void StatInterfaceDriveItem::takePartition(const DiskPartitionEntry& partition) {
    hasActivity = partition.hasActivity;
    // Without a collector the type is 0, the value for which loadDetailsView builds the sizes
    // section. hasSizes is then false, so update leaves that section at its placeholders.
    partitionType = partition.collector ? partition.collector->type : 0;
    hasSizes = partition.collector && partition.collector->hasSizes;
}

void StatInterfaceDriveItem::loadInterface() {
    auto* row = new StatsSectionsBackground;
    row->resize(320, 15);
    row->setDrawBackground(false);
    m_view = row;

    NSLabel* name = makeLabel(QString(""), TextAlignment::Left);
    interfaceObjects().insert("name", name);
    StatInterfaceBarGraphItem* bar = makeThinBarGraphItem();
    bar->setGeometry(bar->x(), 2, 70, bar->height());
    interfaceObjects().insert("graph", bar);
    // The mark has a fixed place at the left edge and so needs no pin rule. It is a child of the
    // row and is destroyed with it.
    auto* status = new ImageView(row);
    status->setGeometry(0, 3, 9, 10);
    status->hide();
    interfaceObjects().insert("status", status);
    // Matches the new row, with its mark hidden and its name at the left edge. If an old value
    // stayed here, updateStatus could find the status unchanged and leave the new row without its
    // mark.
    lastStatus = StatusNone;

    // The name fills the row from the left edge up to 10 points before a 70-point bar at the right edge.
    PinnedGeometry& geometry = PinnedGeometry::of(row);
    // At the starting width of 320 the name spans 0 to 240 and the bar 250 to 320. The left value
    // of this rule is changed later by updateStatus to make room for the mark.
    PinRule& nameRule = geometry.rule(name);
    nameRule.top = 0;
    nameRule.height = name->height();
    nameRule.left = 0;
    nameRule.right = 80;
    PinRule& barRule = geometry.rule(bar);
    barRule.top = 2;
    barRule.height = bar->height();
    barRule.width = 70;
    barRule.right = 0;
    geometry.apply();
}

void StatInterfaceDriveItem::loadIntermediateView() {
    auto* card = new StatsSectionsBackground;
    card->resize(cardSize());
    card->setModule(true);
    interfaceObjects().insert("int-view", card);

    // Sample text that gives sizeToFit a height to work with; the font must be set before that
    // call. The real figure comes with the next update.
    NSLabel* percentage = makeLabel("100%", TextAlignment::Center);
    percentage->setFont(semiboldDigitFont(24));
    percentage->sizeToFit();
    interfaceObjects().insert("int-pct", percentage);
    NSLabel* free = makeLabel(QString(""), TextAlignment::Center);
    interfaceObjects().insert("int-free", free);
    // Keeps the height the view has at the time of the call, so each view must be sized before it
    // is placed.
    const auto place = [card](QWidget* view, int inset, int bottom) {
        pinHorizontally(view, card, inset);
        addHeightConstraint(view, card);
        pinBottom(view, card, bottom);
    };
    // The ring's centre lies 15 + 170 / 2 = 100 points above the card's bottom. The percentage
    // therefore stands just above the centre and the free space just below it.
    place(percentage, 40, 100);
    place(free, 40, 85);

    auto* ring = new RoundProgressBar;
    // The card is 200 wide, so insets of 15 on both sides leave exactly 170 and the ring stays
    // square.
    ring->resize(170, 170);
    ring->radius = 25;
    ring->innerRadius = 5;
    interfaceObjects().insert("int-graph", ring);
    place(ring, 15, 15);

    auto* header = new StatInterfaceHeaderView;
    header->setGeometry(0, 6, card->width(), 29);
    interfaceObjects().insert("int-header", header);
    GridOptions options;
    options.top = 6;
    options.hStart = 0;
    layoutGrid(QList<QWidget*>{header}, card, options);
    // updateStaticItems reaches only the views that exist when it runs, so a card built later
    // takes its title here. The title is empty while there is no volume item.
    header->setLabel(displayName());
}

void StatInterfaceDriveItem::unloadIntermediateView() {
    // Calling this without a card is harmless. The row and the details sections are not touched.
    delete object<QWidget>("int-view");
}

void StatInterfaceDriveItem::loadDetailsView() {
    auto* space = new StatsSectionsBackground;
    space->resize(320, 64);
    interfaceObjects().insert("det-view-space", space);
    StatInterfaceBarGraphItem* bar = makeBarGraphItem(24);
    interfaceObjects().insert("det-graph", bar);
    StatInterfaceLegendTextItem* used =
        makeLegendTextItem("stats-label-blue", kSizeKind, translatedString("Used"));
    StatInterfaceLegendTextItem* free =
        makeLegendTextItem("stats-label-darkgrey", kSizeKind, translatedString("Free"));
    interfaceObjects().insert("det-used", used);
    interfaceObjects().insert("det-free", free);
    // The bar runs from 10 to 34 and the legend starts at 39. With a step of 15 per legend line it
    // ends at 54, which leaves the same margin of 10 at the bottom of the 64-point section.
    layoutGrid(QList<QWidget*>{bar}, space, rowOptions(10, 0, 10));
    layoutGrid(QList<QWidget*>{used, free}, space, rowOptions(39, 10, 10));

    if (partitionType == 0)
        interfaceObjects().insert("det-view-sizes", makeSizesSection());
    // The activity section reads the disk keys and the server while it is being made, so the panel
    // link should be in place before the details are loaded.
    if (hasActivity)
        interfaceObjects().insert("det-activity-view", makeActivitySection());
}

StatsSectionsBackground* StatInterfaceDriveItem::makeSizesSection() {
    auto* section = new StatsSectionsBackground;
    section->resize(320, 94);
    StatInterfaceBarGraphItem* bar = makeBarGraphItemOfClass(24, "DiskSizesBarGraph");
    interfaceObjects().insert("det-sizes-graph", bar);
    layoutGrid(QList<QWidget*>{bar}, section, rowOptions(10, 0, 10));
    // Placeholders until the first update names the categories.
    QList<QWidget*> rows;
    // Keys count from 1, "det-sizes-1" to "det-sizes-6", and updateSizes builds the same names.
    // update takes the presence of the first as the sign that the section exists.
    for (size_t index = 0; index < sizeLegendImages.size(); ++index) {
        StatInterfaceLegendTextItem* row = makeLegendTextItem(
            sizeLegendImages[index], kSizeKind, translatedString(index % 2 == 0 ? "Used" : "Free"));
        interfaceObjects().insert(QString("det-sizes-%1").arg(index + 1), row);
        rows.append(row);
    }
    // The pairs start at 39, 54 and 69, and the last ends 10 points above the section's bottom at
    // 94. Once the rows are sorted, the two largest categories share the first line.
    for (int pair = 0; pair < 3; ++pair)
        layoutGrid(rows.mid(pair * 2, 2), section, rowOptions(39 + 15 * pair, 10, 10));
    return section;
}

StatsSectionsBackground* StatInterfaceDriveItem::makeActivitySection() {
    auto* section = new StatsSectionsBackground;
    section->resize(320, largeGraphHeight() + 57);
    StatInterfaceGraphItem* graph = makeGraphItemWithHeight("DiskActivityGraph", largeGraphHeight());
    // Must be registered before chooseActivityCollectors runs below, since that method finds the
    // graph by this key.
    interfaceObjects().insert("det-activity-graph", graph);
    // The order counts: the first two rows form the upper line and the last two the lower one. It
    // is also the order of slots 0 to 3 that updateActivity reads from a disk's sample.
    const std::array<std::pair<const char*, StatInterfaceTextItem*>, 4> rows{{
        {"det-activity-read", makeTextItem(kRateKind, translatedString("Read"))},
        {"det-activity-write", makeTextItem(kRateKind, translatedString("Write"))},
        {"det-activity-readiops", makeTextItem(kCountKind, translatedString("Read/s"))},
        {"det-activity-writeiops", makeTextItem(kCountKind, translatedString("Write/s"))},
    }};
    for (const auto& [key, row] : rows)
        interfaceObjects().insert(key, row);
    if (HistoryGraph* live = graph->graph())
        live->setStorageMode(0);
    // Disk keys that arrived before this graph existed were only stored; this binds them now.
    chooseActivityCollectors();
    pinHorizontally(graph, section, 10);
    pinVertically(graph, section, 10, 40);
    layoutGrid(QList<QWidget*>{rows[0].second, rows[1].second}, section, bottomRowOptions(23));
    layoutGrid(QList<QWidget*>{rows[2].second, rows[3].second}, section, bottomRowOptions(8));
    return section;
}

// Figures

QString StatInterfaceDriveItem::displayName() const {
    if (!diskCollector)
        return {};
    if (diskCollector->label.isEmpty())
        return diskCollector->name;
    // With the label "Data" and the name "C:\" the result is "Data (C:)"; without a label the name
    // keeps its backslash. The two-argument form of arg fills both places in one pass, so a "%2"
    // inside a label is left as text.
    QString name = diskCollector->name;
    if (name.endsWith('\\'))
        name.chop(1);
    return QString("%1 (%2)").arg(diskCollector->label, name);
}

void StatInterfaceDriveItem::updateStaticItems() {
    // Without a volume item the existing texts stay as they are, instead of being emptied.
    if (!diskCollector || !hasViews())
        return;
    const QString text = displayName();
    if (auto* label = object<NSLabel>("name"))
        label->setText(text);
    if (auto* header = object<StatInterfaceHeaderView>("int-header"))
        header->setLabel(text);
}

void StatInterfaceDriveItem::update() {
    if (!hasViews())
        return;
    // May be null; newestLive then gives 0 for every slot, and the views show an empty volume.
    const StatCollectorItem* volume = diskCollector.get();
    const double percentage = newestLive(volume, kPercentage);
    const double freeBytes = newestLive(volume, kFree);
    // The bars take a fraction: a sample of 42 gives 0.42 here and "42%" in the card's label,
    // where the format rounds to whole numbers.
    showFraction(object<StatInterfaceBarGraphItem>("graph"), percentage / 100);
    showFraction(object<StatInterfaceBarGraphItem>("det-graph"), percentage / 100);
    if (auto* label = object<NSLabel>("int-pct"))
        label->setText(cFormat("%.0f%%", percentage));
    // The figure goes in after translation, so each language can put it where its word order needs
    // it.
    if (auto* label = object<NSLabel>("int-free"))
        label->setText(translatedString("%@ free").replace("%@", formatSizeDecimal(freeBytes)));
    if (auto* ring = object<RoundProgressBar>("int-graph")) {
        // Takes a fraction from 0 to 1 in spite of its name. It is a plain field, so the repaint
        // has to be asked for separately.
        ring->percentage = percentage / 100;
        ring->update();
    }
    setValueText(object<StatInterfaceLegendTextItem>("det-used"),
                 formatSizeDecimal(newestLive(volume, kUsed)));
    setValueText(object<StatInterfaceLegendTextItem>("det-free"), formatSizeDecimal(freeBytes));
    if (hasSizes && isBuilt("det-sizes-1"))
        updateSizes(newestLive(volume, kSize));
}

// Gives the category rows to the categories by size, largest first, and hands the bar the same
// order so that its data matches the legend. Precondition: diskCollector is set, as it is
// dereferenced directly.
void StatInterfaceDriveItem::updateSizes(double totalSize) {
    struct Category {
        double size;
        QString type;
    };
    const DiskStatCollectorItem& volume = *diskCollector;
    std::vector<Category> categories{
        {volume.sizesApps, translatedString("Apps")},       {volume.sizesAudio, translatedString("Audio")},
        {volume.sizesBackups, translatedString("Backups")}, {volume.sizesMovies, translatedString("Movies")},
        {volume.sizesOther, translatedString("Other")},     {volume.sizesPhotos, translatedString("Photos")},
    };
    // Stable, so equal sizes keep the order of the list above and rows do not swap between
    // updates. With Photos at 50 and Apps and Other at 20 each, the rows read Photos, Apps, Other,
    // then the rest.
    std::stable_sort(categories.begin(), categories.end(),
                     [](const Category& left, const Category& right) { return left.size > right.size; });
    std::vector<double> sizes;
    for (size_t index = 0; index < categories.size(); ++index) {
        auto* row = object<StatInterfaceLegendTextItem>(QString("det-sizes-%1").arg(index + 1));
        if (row && row->label())
            row->label()->setText(categories[index].type);
        setValueText(row, formatSizeDecimal(categories[index].size));
        sizes.push_back(categories[index].size);
    }
    auto* barRow = object<StatInterfaceBarGraphItem>("det-sizes-graph");
    if (auto* bar = barRow ? qobject_cast<DiskSizesBarGraph*>(barRow->graph()) : nullptr) {
        bar->data = sizes;
        bar->totalSize = totalSize;
        bar->update();
    }
}

void StatInterfaceDriveItem::updateActivity() {
    if (!hasViews())
        return;
    Server* owner = server();
    auto* activity =
        owner ? dynamic_cast<DiskActivityStatCollector*>(owner->collectorForKey("diskactivity")) : nullptr;
    // The id of the latest sample, used both as the right end of the graph and as the test for
    // which disks are current.
    const double newest = activity ? activity->idForInterval(0) : 0;
    auto* graphRow = object<StatInterfaceGraphItem>("det-activity-graph");
    if (HistoryGraph* graph = graphRow ? graphRow->graph() : nullptr) {
        graph->setLatestSampleID(newest);
        graph->draw();
    }
    // Starts at zero on each call, so when the collector is missing or no disk is current the rows
    // show zeros and not the previous figures.
    std::array<double, 4> sums{};
    for (const QString& diskKey : activityCollectors) {
        const auto disk = activity ? activity->itemWithKey(diskKey) : nullptr;
        if (!disk)
            continue;
        const StatSample sample = disk->sampleAtIndex(0, 0);
        // A disk the last reply left out holds an older sample, which is not current.
        if (sample.sampleID != newest)
            continue;
        for (size_t slot = 0; slot < sums.size(); ++slot)
            sums[slot] += shown(sample.value(int(slot)));
    }
    setValueText(object<StatInterfaceTextItem>("det-activity-read"), formatRate(sums[0]));
    setValueText(object<StatInterfaceTextItem>("det-activity-write"), formatRate(sums[1]));
    setValueText(object<StatInterfaceTextItem>("det-activity-readiops"), formatGroupedNumber(sums[2]));
    setValueText(object<StatInterfaceTextItem>("det-activity-writeiops"), formatGroupedNumber(sums[3]));
}

void StatInterfaceDriveItem::updateActivtyCollectors(const QStringList& keys) {
    // Stored even when there is no graph yet; makeActivitySection then picks the keys up.
    activityCollectors = keys;
    chooseActivityCollectors();
}

void StatInterfaceDriveItem::chooseActivityCollectors() {
    if (!hasViews())
        return;
    auto* graphRow = object<StatInterfaceGraphItem>("det-activity-graph");
    HistoryGraph* graph = graphRow ? graphRow->graph() : nullptr;
    Server* owner = server();
    if (!graph || !owner)
        return;
    // Stays empty when there is no activity collector, which clears the graph's sources. A missing
    // graph or server returns earlier and leaves them alone.
    std::vector<std::shared_ptr<GraphSampleSource>> sources;
    if (StatCollector* activity = owner->collectorForKey("diskactivity")) {
        for (const QString& diskKey : activityCollectors) {
            if (auto disk = activity->itemWithKey(diskKey))
                sources.push_back(graphSource(disk));
        }
    }
    graph->setCollectors(std::move(sources));
}

void StatInterfaceDriveItem::updateStatus() {
    // Only the row shows the health mark.
    if (!m_view)
        return;
    Server* owner = server();
    // The worst finding wins. A failure is assigned outright, while a warning goes through max and
    // cannot lower it: a Failed set followed by a Degraded one gives max(2, 1) = 2. RAID sets that
    // are not found, or that have another status text, change nothing.
    int status = StatusNone;
    if (StatCollector* raid = owner ? owner->collectorForKey("raid") : nullptr) {
        for (const QString& setKey : raidCollectors) {
            const auto set = std::dynamic_pointer_cast<RaidStatCollectorItem>(raid->findItem(setKey));
            if (!set)
                continue;
            if (set->status == "Offline" || set->status == "Failed" || set->status == "Missing")
                status = StatusFailure;
            else if (set->status == "Degraded" || set->status == "Rebuilding")
                status = std::max<int>(status, StatusWarning);
        }
    }
    auto* smart = owner ? dynamic_cast<SMARTStatCollector*>(owner->collectorForKey("smart")) : nullptr;
    for (const QString& driveKey : smartCollectors) {
        const auto drive =
            smart ? std::dynamic_pointer_cast<SMARTStatCollectorItem>(smart->findItem(driveKey)) : nullptr;
        // Unlike a RAID set, a listed drive that cannot be found counts as a failure, and so does
        // each listed drive when there is no SMART collector at all.
        if (!drive || !drive->overallStatus)
            status = StatusFailure;
    }
    if (status == lastStatus)
        return;
    auto* name = object<NSLabel>("name");
    auto* mark = object<ImageView>("status");
    if (m_view && name) {
        PinnedGeometry& geometry = PinnedGeometry::of(m_view);
        // 13 is the mark's width of 9 plus a gap of 4. The rule takes effect only with apply.
        geometry.rule(name).left = status > StatusNone ? 13 : 0;
        geometry.apply();
    }
    if (mark) {
        if (status > StatusNone)
            mark->setImage(
                KitImage::named(status == StatusWarning ? "stats-label-orange" : "stats-label-red"));
        mark->setVisible(status > StatusNone);
    }
    lastStatus = status;
}

void StatInterfaceDriveItem::cleanup() {
    // Has to come first: the base cleanup at the end empties the table in which the graph is
    // looked up.
    if (auto* graphRow = object<StatInterfaceGraphItem>("det-activity-graph"); graphRow && graphRow->graph())
        graphRow->graph()->setCollectors({});
    // The QPointer becomes null by itself, so a later updateStatus returns at once. lastStatus is
    // left alone here and is reset when loadInterface makes a new row.
    delete m_view;
    parent = nullptr;
    diskCollector.reset();
    activityCollectors.clear();
    smartCollectors.clear();
    raidCollectors.clear();
    key.clear();
    StatInterfaceItem::cleanup();
}
