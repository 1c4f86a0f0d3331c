/*
 * Drives one server's page and sidebar row from the core's connection events. Long work is queued
 * in steps through addStepWork(): connected() queues one step per registry entry to make the
 * panels, then one that checks for an agent update and refreshes the row, and a reply queues its
 * panel updates the same way. m_statInterfaces owns the panels, while m_observed tells which
 * collector types feed which panel. A relayout asked for through rebuildInterface() is only
 * flagged and runs in the last step of dataUpdateComplete(), once gotFirstDataSet() has enabled
 * it.
 */
#include "panels/Server.h"

#include "collectors/DiskActivityStatCollector.h"
#include "collectors/DiskInfoStatCollector.h"
#include "collectors/DisksStatCollector.h"
#include "collectors/MacModelDatabase.h"
#include "collectors/SMARTStatCollector.h"
#include "collectors/SoftRAIDStatCollector.h"
#include "connection/DeviceLog.h"
#include "connection/OVSVersionChecker.h"
#include "connection/RemoteConnectionOVS.h"
#include "connection/ServerManagerCore.h"
#include "kit/AnimatedImageView.h"
#include "kit/ImageView.h"
#include "kit/NSLabel.h"
#include "kit/VNKButton.h"
#include "panels/PanelConstraints.h"
#include "panels/PanelKit.h"
#include "panels/ServerColumnView.h"
#include "panels/ServerListCell.h"
#include "panels/ServerManagerInterface.h"
#include "panels/StatInterface.h"
#include "panels/StatInterfaceRegistry.h"
#include "panels/StatInterfaceScrollView.h"
#include "panels/StatInterfaceUpdater.h"
#include "panels/StatsSectionsBackground.h"
#include "platform/UserDefaults.h"

#include <QTimer>

#include <algorithm>
#include <array>

namespace {

// Bounds the interval loops below, so modes 0 to 7 are offered to a panel.
constexpr int kStorageModes = 8;

// Looked up both in the server's own preferences and in the user defaults; each record maps a
// panel key to its mode.
const QString displayModesKey = "Display-Modes";

QColor rowLabelColor(bool selected) {
    return selected ? QColor::fromRgbF(1, 1, 1) : QColor::fromRgbF(0.925f, 0.925f, 0.925f);
}

// The word is spliced into an image name: code 2 in a selected row gives
// "sourcelist-dark-icon-linux-sel". Codes 7, 11, 12 and 13 have no case of their own and fall to
// "generic", like unknown ones.
QString platformIconWord(qint64 platform) {
    switch (platform) {
    case 2:
        return "linux";
    case 3:
        return "solaris";
    case 4:
        return "freebsd";
    case 5:
        return "pc";
    case 6:
        return "aix";
    case 8:
        return "netbsd";
    case 9:
        return "openbsd";
    case 10:
        return "dragonfly";
    default:
        return "generic";
    }
}

} // namespace

Server::Server(const QVariantMap& settings, ServerManagerCore* manager, ServerManagerInterface* interface)
    : ServerCore(settings, manager)
    , m_interface(interface) {
    // A virtual call in a constructor stops at the class being built, so this runs
    // Server::setup(), which makes the page and the row that the later methods dereference.
    setup();
}

Server::~Server() {
    // The observed set goes first because it refers to panels it does not own. Each panel is then
    // cleaned up while the others still exist, and only afterwards are they destroyed.
    m_observed.clear();
    for (auto& [key, panel] : m_statInterfaces)
        panel->cleanup();
    m_statInterfaces.clear();
    // The row and the view are held by QPointer, so if a Qt parent has already destroyed either
    // one, its pointer is null and the delete does nothing.
    delete m_sourceListItem;
    // Out of its page after the final cleanup.
    delete m_view;
}

// Life cycle

void Server::setup() {
    ServerCore::setup();
    m_viewController = std::make_unique<VKViewController>();
    m_viewController->setDelegate(this);
    auto* page = qobject_cast<NSViewColored*>(m_viewController->view());
    page->setGeometry(0, 0, 320, 480);
    page->setBackgroundColor(StatInterfaceScrollView::pageColor());

    m_view = new ServerColumnView;
    m_view->setGeometry(0, 0, 320, 480);
    pinVertically(m_view, page, 0, 0);
    pinHorizontally(m_view, page, 0);
    m_viewController->setTitle(name());

    // The row has to exist before the lines below reach into it; didUnselect() also needs the
    // spinner and the status icon that buildRow() hands to it.
    buildRow();
    m_sourceListItem->bonjourIcon()->setVisible(type() == Bonjour);
    // Styles the new row, spinner and icons included.
    didUnselect();
    blockingHistoryTaps = false;
}

void Server::buildRow() {
    // Makes the method repeatable: an earlier row is replaced, and on the first call the pointer
    // is null.
    delete m_sourceListItem;
    m_sourceListItem = new ServerListCell;
    m_sourceListItem->setGeometry(0, 0, 250, 32);
    m_sourceListItem->uuid = uuid();
    m_sourceListItem->setAction(VNKTargetItem(this, [this](const QVariant&) { select(); }));
    m_sourceListItem->label()->setFont(regularDigitFont(13));
    m_sourceListItem->label()->setText(name());

    // The cell's setters reparent the button, the spinner and the status icon to the row and hide
    // them, so nothing made here has to be deleted by this class.
    auto* eject = new VNKButton;
    eject->setImage(KitImage::named("sourcelist-dark-icon-eject"));
    eject->setAlternateImage(KitImage::named("sourcelist-dark-icon-eject-down"));
    eject->setTapaction(VNKTargetItem(this, [this](const QVariant&) { this->eject(); }));
    m_sourceListItem->setEjectButton(eject);

    // A Bonjour server gets no edit or delete action. ServerListCell::makeContextMenu() takes a
    // null edit action as the sign to offer no menu.
    if (type() != Bonjour) {
        m_sourceListItem->editButton()->setTapaction(
            VNKTargetItem(this, [this](const QVariant&) { edit(); }));
        m_sourceListItem->deleteButton()->setTapaction(
            VNKTargetItem(this, [this](const QVariant&) { deleteServer(); }));
    }

    auto* spinner = new AnimatedImageView;
    QList<KitImage> frames;
    QList<KitImage> selectedFrames;
    // Both lists are filled in one loop, so entry n is the same step of the animation in either,
    // whichever set updateSpinner() selects.
    for (int frame = 1; frame <= 31; ++frame) {
        frames.append(KitImage::named(QString("sourcelist-dark-spinner-%1").arg(frame)));
        selectedFrames.append(KitImage::named(QString("sourcelist-dark-spinner-%1-sel").arg(frame)));
    }
    spinner->setAnimationImages(frames);
    spinner->setHighlightedAnimationImages(selectedFrames);
    spinner->setAnimationDuration(1.0);
    m_sourceListItem->setConnectingSpinner(spinner);

    auto* status = new ImageView;
    status->setImage(KitImage::named("sourcelist-dark-icon-problem"));
    m_sourceListItem->setStatusIcon(status);
}

// Drops the panels of a connection but keeps the page and the row, so a later connected() finds an
// empty map and makes the panels anew.
void Server::cleanup() {
    for (auto& [key, panel] : m_statInterfaces) {
        if (panel->view())
            panel->view()->setParent(nullptr);
        panel->cleanup();
    }
    // Both hold plain references to panels, so they are emptied before the map destroys the
    // panels. Panel steps still in the queue hold QPointers and find them null.
    m_observed.clear();
    m_childrenChanged.clear();
    m_statInterfaces.clear();
    m_view->removeAllItems();
    ServerCore::cleanup();
}

void Server::cleanupFinal() {
    ServerCore::cleanupFinal();
    // With the view out of its page, destroying the page no longer destroys the view; the
    // destructor deletes it instead.
    m_viewController->setDelegate(nullptr);
    m_view->setParent(nullptr);
}

void Server::edit() {
    m_interface->editServer(this);
}

void Server::deleteServer() {
    m_interface->requestServerDeletion(this);
}

bool Server::updateSettings(const QVariantMap& settings) {
    const bool changed = ServerCore::updateSettings(settings);
    // The texts are rewritten whatever the core answered, and only after it has taken the new
    // record, since name() is read here.
    m_viewController->setTitle(name());
    m_sourceListItem->label()->setText(name());
    return changed;
}

// Connection hooks

void Server::showStatus(StatusTag tag) {
    // The tag is kept so that showSelection() can call this again to change between the plain and
    // the "-sel" image. NoStatus leaves the image alone and only hides the icon.
    m_statusTag = tag;
    ImageView* icon = m_sourceListItem->statusIcon();
    if (tag == ProblemStatus)
        icon->setImage(KitImage::named(rowImageName("sourcelist-dark-icon-problem")));
    else if (tag == PasscodeStatus)
        icon->setImage(KitImage::named(rowImageName("sourcelist-dark-icon-passcode")));
    icon->setVisible(tag != NoStatus);
}

void Server::showSpinner(bool spinning) {
    AnimatedImageView* spinner = m_sourceListItem->connectingSpinner();
    if (spinning)
        spinner->startAnimating();
    else
        spinner->stopAnimating();
    spinner->setVisible(spinning);
}

QString Server::rowImageName(const QString& name) const {
    return selected ? name + "-sel" : name;
}

void Server::connect() {
    // Set before the core is called, so a hook it calls back during connect() already finds the
    // new mode.
    disconnectMode = 1;
    showStatus(NoStatus);
    m_sourceListItem->updateIconPositions();
    ServerCore::connect();
}

void Server::connecting() {
    // From here until gotFirstDataSet() a rebuildInterface() call is dropped, not postponed;
    // gotFirstDataSet() asks for a relayout itself.
    interfaceUpdatesEnabled = false;
    ServerCore::connecting();
    showStatus(NoStatus);
    showSpinner(true);
    m_sourceListItem->ejectButton()->show();
    m_sourceListItem->showingEject = true;
    // Positions depend on which icons are hidden, so this comes after every show and hide.
    m_sourceListItem->updateIconPositions();
}

void Server::requestPasscode(qint64 passcodeType) {
    ServerCore::requestPasscode(passcodeType);
    // The spinner gives way to the passcode icon while an answer is awaited; acceptedPasscode()
    // swaps them back.
    showSpinner(false);
    showStatus(PasscodeStatus);
    m_sourceListItem->updateIconPositions();
}

void Server::acceptedPasscode() {
    ServerCore::acceptedPasscode();
    showStatus(NoStatus);
    showSpinner(true);
    m_sourceListItem->updateIconPositions();
}

void Server::passcodeCancelled() {
    showStatus(NoStatus);
    m_sourceListItem->updateIconPositions();
}

void Server::failedToConnect() {
    ServerCore::failedToConnect();
    showStatus(ProblemStatus);
    m_sourceListItem->updateIconPositions();
}

void Server::connected() {
    ServerCore::connected();
    loadInterfaces();
    // What follows wants every panel made.
    addStepWork([this](const QDeadlineTimer&) {
        // The updater panel is made by the last step that loadInterfaces() queues, so this check
        // has to wait for a step behind it.
        checkServerVersion();
        rebuildInterface();
        showSpinner(false);
        // An empty model is not stored, so it cannot overwrite one saved by an earlier connection.
        setPreference(platform, "platform");
        if (!model.isEmpty())
            setPreference(model, "model");
        updateModelIcon();
        m_sourceListItem->updateIconPositions();
        return true;
    });
}

void Server::disconnected() {
    ServerCore::disconnected();
    showSpinner(false);
    m_sourceListItem->ejectButton()->hide();
    m_sourceListItem->showingEject = false;
    m_sourceListItem->updateIconPositions();
}

void Server::eject() {
    disconnectMode = 0;
    // Cleared before the core runs, so an updateInterface() in the meantime queues nothing.
    selected = false;
    ServerCore::eject();
    disconnected();
    didUnselect();
}

// Does what eject() does except for didUnselect(), so the row keeps the background and label
// colour of its last showSelection().
void Server::silentEject() {
    disconnectMode = 0;
    selected = false;
    ServerCore::silentEject();
    disconnected();
}

// Selection styling

void Server::didSelect() {
    showSelection(true);
}

void Server::didUnselect() {
    showSelection(false);
}

void Server::showSelection(bool selected) {
    // The member comes first because rowImageName() and updateSpinner() read it, not the
    // parameter.
    this->selected = selected;
    m_sourceListItem->setBackgroundColor(selected ? QColor::fromRgbF(0.25f, 0.25f, 0.25f)
                                                  : QColor(Qt::transparent));
    m_sourceListItem->label()->setTextColor(rowLabelColor(selected));
    m_sourceListItem->ejectButton()->setImage(KitImage::named(rowImageName("sourcelist-dark-icon-eject")));
    // The image depends on the selection, so the stored tag is shown anew; with NoStatus the icon
    // is hidden and needs no image.
    if (m_statusTag != NoStatus)
        showStatus(static_cast<StatusTag>(m_statusTag));
    m_sourceListItem->bonjourIcon()->setImage(KitImage::named(rowImageName("sourcelist-dark-icon-bonjour")));
    updateSpinner();
    updateModelIcon();
    m_sourceListItem->updateIconPositions();
}

void Server::updateSpinner() {
    m_sourceListItem->connectingSpinner()->setHighlighted(selected);
}

// A model's own image is used under its name as it is, selected or not. Only the platform icon,
// the fallback for a model without an image, has a "-sel" form.
void Server::updateModelIcon() {
    const QString modelImage = MacModelDatabase::sharedModelDatabase().imageNameForModel(model);
    const QString name = modelImage.isEmpty()
                             ? rowImageName("sourcelist-dark-icon-" + platformIconWord(platform))
                             : modelImage;
    m_sourceListItem->computerIcon()->setImage(KitImage::named(name));
}

// Panels

void Server::loadInterfaces() {
    // A panel is made from all its collectors hold, thousands of items perhaps: each is a work of its own.
    for (const StatInterfaceRegistry::Entry& entry : StatInterfaceRegistry::standard()) {
        // The step keeps a reference to the entry and runs after this loop may have ended, so
        // standard() has to return a list that outlives the queue, not a temporary.
        addStepWork([this, &entry](const QDeadlineTimer&) {
            loadInterface(entry);
            return true;
        });
    }
    addStepWork([this](const QDeadlineTimer&) {
        // The agent update notice, for every connection; it has no display mode.
        if (!m_statInterfaces.contains("updater"))
            m_statInterfaces.emplace("updater", std::make_unique<StatInterfaceUpdater>(this));
        // Gathered once, behind the steps that make the panels. Until then
        // forEachObservedCollector() walks the earlier set, which is empty after cleanup().
        m_observed.gather(m_statInterfaces);
        return true;
    });
}

void Server::loadInterface(const StatInterfaceRegistry::Entry& entry) {
    // Does nothing when the connection has no such collector or the panel is already there, so a
    // repeated loadInterfaces() makes no second panel.
    if (!statCollectors().contains(entry.collectorType) || m_statInterfaces.contains(entry.key))
        return;
    std::unique_ptr<StatInterface> panel = entry.make(this);
    panel->setMode(modeForKey(entry.key));
    // A new panel finishes the reply that made it, as if all its items had just come.
    m_childrenChanged.push_back(panel.get());
    // The move passes on ownership but leaves the panel at its address, so the pointer just stored
    // in m_childrenChanged stays valid.
    m_statInterfaces.emplace(entry.key, std::move(panel));
}

void Server::updateInterfaceModes() {
    for (const char* key : {"network", "uptime", "sensors", "load", "activity", "disks", "memory", "cpu"}) {
        if (StatInterface* panel = interfaceWithKey(key))
            panel->setMode(modeForKey(key));
    }
    // Runs at once, since rebuildInterface() would wait for the end of a reply and does nothing
    // before the first data set.
    rebuildInterfaceNow();
}

int Server::modeForKey(const QString& key) const {
    const UserDefaults& defaults = manager()->userDefaults();
    const std::array<QVariantMap, 3> sources{
        preferenceForKey(displayModesKey).toMap(),
        defaults.dictionaryForKey(displayModesKey),
        defaults.dictionaryForKey("Display-Modes-Default"),
    };
    // The first record that contains the key wins, even with a 0: a server that stores 0 for "cpu"
    // hides it although the user defaults say 2. Testing contains() keeps a stored 0 apart from a
    // missing key, which toInt() would also turn into 0.
    for (const QVariantMap& modes : sources) {
        if (modes.contains(key))
            return modes.value(key).toInt();
    }
    VNKConsoleLog(QString("midding default for key - %1").arg(key));
    return 1;
}

StatInterface* Server::interfaceWithKey(const QString& key) const {
    const auto found = m_statInterfaces.find(key);
    return found != m_statInterfaces.end() ? found->second.get() : nullptr;
}

// The pointer carries no share of ownership, so it is good only while statCollectors() or another
// holder keeps the collector. Use sharedCollectorForKey() to hold on to one.
StatCollector* Server::collectorForKey(const QString& key) {
    return sharedCollectorForKey(key).get();
}

std::shared_ptr<StatCollector> Server::sharedCollectorForKey(const QString& key) {
    const auto found = statCollectors().find(key);
    return found != statCollectors().end() ? found->second : nullptr;
}

DiskCollectors Server::diskCollectors() {
    DiskCollectors collectors;
    // The cast yields null both for a missing collector and for one of another class, so a reader
    // of the struct must expect null in any of its five fields.
    collectors.disks = std::dynamic_pointer_cast<const DisksStatCollector>(sharedCollectorForKey("disks"));
    collectors.diskInfo =
        std::dynamic_pointer_cast<const DiskInfoStatCollector>(sharedCollectorForKey("diskinfo"));
    collectors.softRaid =
        std::dynamic_pointer_cast<const SoftRAIDStatCollector>(sharedCollectorForKey("softraid"));
    collectors.activity =
        std::dynamic_pointer_cast<const DiskActivityStatCollector>(sharedCollectorForKey("diskactivity"));
    collectors.smart = std::dynamic_pointer_cast<const SMARTStatCollector>(sharedCollectorForKey("smart"));
    return collectors;
}

std::vector<DiskGroupEntry> Server::structuredDisks() {
    return StructuredDisks::structuredDisks(diskCollectors(), platform);
}

// Updates

void Server::fetchedData() {
    ServerCore::fetchedData();
    updateInterface();
}

// Calls each once for every pair of panel and observed type. The collector is looked up at that
// moment and is null when statCollectors() has none of that type.
template <class Each> void Server::forEachObservedCollector(Each each) {
    for (const auto& [panel, types] : m_observed.byPanel()) {
        for (const QString& type : types)
            each(*panel, collectorForKey(type));
    }
}

void Server::updateInterface() {
    if (!selected)
        return;
    // A panel's update of a collector of thousands of items takes a while: each is a work of its own.
    forEachObservedCollector([this](StatInterface& panel, StatCollector* collector) {
        if (!collector)
            return;
        // cleanup() may destroy the panel before the step runs, hence the QPointer. The collector
        // is a plain pointer and has to last as long as a live panel may still be handed it.
        addStepWork([panel = QPointer<StatInterface>(&panel), collector](const QDeadlineTimer&) {
            if (!panel)
                return true;
            // These flags are read when the step runs, not when it is queued, so they must not be
            // reset in between.
            if (collector->newSession)
                panel->collectorUpdatedSession(collector);
            for (int mode = 0; mode < kStorageModes; ++mode) {
                if (collector->updatedForInterval(mode))
                    panel->collectorUpdatedForInterval(collector, mode);
            }
            return true;
        });
    });
}

void Server::forceInterfaceUpdate() {
    // Works without steps and without looking at selected, so the panels have been passed
    // everything when the call returns.
    forEachObservedCollector([](StatInterface& panel, StatCollector* collector) {
        if (collector && collector->newSession)
            panel.collectorUpdatedSession(collector);
        for (int mode = 0; mode < kStorageModes; ++mode)
            panel.collectorUpdatedForInterval(collector, mode);
    });
}

const OVSVersionChecker* Server::versionChecker() const {
    return m_interface->versionChecker();
}

void Server::checkServerVersion() {
    auto* updater = dynamic_cast<StatInterfaceUpdater*>(interfaceWithKey("updater"));
    const OVSVersionChecker* checker = versionChecker();
    // Without a checker, or before the updater panel is made, nothing happens; connected() runs
    // the check once the panels are there.
    if (!updater || !checker)
        return;
    const qint64 latest = checker->buildForPlatform(int(platform));
    // With agent build 120 and a latest build of 125, the notice is wanted unless the preference
    // "update_125" exists. A later 126 looks up "update_126", so hiding one build does not hide
    // the next.
    const bool wanted =
        latest > serverSoftwareBuild && !preferenceForKey(QStringLiteral("update_%1").arg(latest)).isValid();
    if (wanted)
        updater->build = latest;
    // Only a change of the answer asks for a relayout, so repeated checks with the same result
    // leave the page alone.
    if (wanted != updater->hasUpdate) {
        updater->hasUpdate = wanted;
        rebuildInterface();
    }
}

bool Server::isCollectorDisabled(const StatCollector* collector) const {
    // At status 7 the answer is false for every collector, whatever the panels observe.
    return connectionStatus != 7 && !m_observed.isFetched(*collector);
}

void Server::collectorChildrenChanged(StatCollector* collector) {
    for (StatInterface* panel : m_observed.panelsObserving(collector->statType())) {
        addStepWork([panel = QPointer<StatInterface>(panel), collector](const QDeadlineTimer&) {
            if (panel)
                panel->collectorChildrenChanged(collector);
            return true;
        });
        // A reply may report several changes that concern one panel; the search keeps it in the
        // list once, so dataUpdateComplete() finishes it once.
        if (std::find(m_childrenChanged.begin(), m_childrenChanged.end(), panel) == m_childrenChanged.end())
            m_childrenChanged.push_back(panel);
    }
}

// Passed on before the call returns, unlike collectorChildrenChanged(), and without marking the
// panel as one to finish at the end of the reply.
void Server::collectorLoadedValueForItem(StatCollector* collector, StatCollectorItem* item) {
    for (StatInterface* panel : m_observed.panelsObserving(collector->statType()))
        panel->collectorLoadedValueForItem(collector, item);
}

// Layout

void Server::rebuildInterface() {
    if (interfaceUpdatesEnabled)
        interfaceUpdateNeeded = true;
}

void Server::gotFirstDataSet() {
    // Has to be set first, as rebuildInterface() ignores requests while it is false.
    interfaceUpdatesEnabled = true;
    rebuildInterface();
}

void Server::dataUpdateComplete() {
    // The member is emptied before any step is queued, so a panel reported from now on counts
    // towards the next reply.
    for (StatInterface* panel : std::exchange(m_childrenChanged, {})) {
        addStepWork([panel = QPointer<StatInterface>(panel)](const QDeadlineTimer& turn) {
            return !panel || panel->collectorsFinishedReply(turn);
        });
    }
    // Queued behind the finishing steps, so a relayout that one of them asks for is still done in
    // this round.
    addStepWork([this](const QDeadlineTimer&) {
        if (std::exchange(interfaceUpdateNeeded, false))
            rebuildInterfaceNow();
        return true;
    });
}

void Server::rebuildInterfaceNow() {
    m_view->topMargin = 5;
    auto* updater = dynamic_cast<StatInterfaceUpdater*>(interfaceWithKey("updater"));
    if (StatsSectionsBackground* notice = updater && updater->hasUpdate ? updater->view() : nullptr) {
        // Above the columns, as wide as they are.
        if (notice->parentWidget() != m_view) {
            // Skipped when the notice already sits in the view, so a relayout does not add the
            // same constraints again.
            pinTop(notice, m_view, 5);
            addHeightConstraint(notice, m_view);
            pinHorizontally(notice, m_view, 5);
        }
        // The notice is pinned 5 from the top, so with a height of 40 the margin becomes 45, its
        // lower edge.
        m_view->topMargin = notice->height() + 5;
    }
    m_view->bottomMargin = 5;
    // Unparents every tile, so one that is not added again below leaves the page; layoutItems()
    // takes the others back in and shows them.
    m_view->removeAllItems();
    const auto [left, right] = columnOrder(platform);
    layoutColumn(1, left);
    layoutColumn(2, right);
    m_view->layoutItems();
}

std::pair<QStringList, QStringList> Server::columnOrder(qint64 platform) {
    // A key belongs in one list only, as adding a view to a column takes it out of the other. A
    // key in neither, such as "load" on platform 5, is passed over by layoutColumn().
    if (platform == 5)
        return {{"cpu", "memory", "disks", "uptime"}, {"network", "activity", "sensors"}};
    return {{"cpu", "memory", "load", "uptime"}, {"network", "disks", "activity", "sensors"}};
}

void Server::layoutColumn(int column, const QStringList& keys) {
    for (const QString& key : keys) {
        StatInterface* panel = interfaceWithKey(key);
        if (!panel)
            continue;
        // Comes before the visibility tests, so a panel with mode 0 or without items is enabled
        // too. The exchange yields the old value, so m_observed is told only when it changes.
        if (!std::exchange(panel->enabled, true))
            m_observed.enabledChanged();
        if (!panel->view() || !panel->hasItems || panel->mode() == 0)
            continue;
        const ServerColumnView::Item item{panel->view(), panel->resizable};
        if (column == 1)
            m_view->addColumn1Item(item);
        else
            m_view->addColumn2Item(item);
    }
}

// Details pages

void Server::showPage(VKViewController* page) {
    if (blockingHistoryTaps)
        return;
    // With the default guard of 500 ms, a tap 200 ms after the first is ignored and one after 600
    // ms opens a page. The timer has this object as its context and is dropped if the server is
    // destroyed first.
    blockingHistoryTaps = true;
    QTimer::singleShot(m_historyTapGuard, this, [this] { unblockHistoryTaps(); });
    m_interface->pushViewController(page);
    // Without a connection the page still opens; only the history request is left out.
    if (RemoteConnection* connection = this->connection())
        connection->fetchHistory();
}

void Server::unblockHistoryTaps() {
    blockingHistoryTaps = false;
}
