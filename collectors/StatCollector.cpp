/*
 * Takes in an agent's replies for one statistic and writes the requests for the next ones. A reply
 * runs from prepareForReply through the xml hooks, which find or make items and store samples, to
 * finishReply, which drops unreported items and tells the delegates. The storage type decides
 * whether samples live in the collector's own rings or in those of its items. Both count against
 * one account, through which a shared budget can refuse growth or have rings released. Items sit
 * in an ordered list and in a map by key, and the two have to change together.
 */
#include "collectors/StatCollector.h"

#include "collectors/ItemRequestGroups.h"
#include "collectors/SampleWriter.h"

#include <QDateTime>

#include <algorithm>
#include <utility>

// The value count is clamped because it bounds loops over arrays of kMaxValues entries, as in
// samplePeak. A negative count becomes 0.
StatCollector::StatCollector(QString statType, int sampleCount, int storageType)
    : m_statType(std::move(statType))
    , m_sampleValueCount(std::clamp(sampleCount, 0, StorageModes::kMaxValues))
    , m_storageType(storageType)
    , m_config(std::make_shared<CollectorConfig>()) {
    session = QDateTime::currentSecsSinceEpoch();
    for (int mode = 0; mode < StorageModes::kCount; ++mode) {
        m_rings[mode].load(mode, m_sampleValueCount);
        m_rings[mode].config.sampleID = 1.0;
        m_rings[mode].setAccount(&m_account);
    }
}

StatCollector::~StatCollector() {
    // Leaving the budget comes first, so that it no longer lists a collector that is being taken
    // apart. Items are shared and may outlive the collector, so their pointers to its account and
    // to itself are cut.
    setSampleBudget(nullptr);
    for (const auto& item : m_items) {
        item->setAccount(nullptr);
        item->parent = nullptr;
    }
}

double StatCollector::updateFrequencyForVersion(qint64 protocolVersion) const {
    (void)protocolVersion;
    return 2.0;
}

SampleIndexConfig StatCollector::sampleIndex(qint64 mode) const {
    return StorageModes::isValid(mode) ? m_rings[mode].config : SampleIndexConfig{};
}

double StatCollector::idForInterval(qint64 mode) const {
    return StorageModes::isValid(mode) ? m_rings[mode].config.sampleID : 0;
}

void StatCollector::setIDForInterval(double identifier, qint64 mode) {
    if (StorageModes::isValid(mode))
        m_rings[mode].config.sampleID = identifier;
}

bool StatCollector::updatedForInterval(qint64 mode) const {
    return StorageModes::isValid(mode) && m_rings[mode].config.updated;
}

void StatCollector::setUpdatedForInterval(bool updated, qint64 mode) {
    if (StorageModes::isValid(mode))
        m_rings[mode].config.updated = updated;
}

StatSample StatCollector::sampleAtIndex(qint64 slot, qint64 mode) const {
    // A bad mode or slot still gives a sample of the usual shape, so callers need no check of
    // their own.
    if (!StorageModes::isValid(mode) || !StorageModes::isValidSlot(slot))
        return SampleRing::clearedSample(m_sampleValueCount);
    return m_rings[mode].slot(int(slot));
}

StatSample StatCollector::sampleWithIdentifier(double identifier, qint64 mode) const {
    const int slot = StorageModes::isValid(mode) ? m_rings[mode].findSlot(identifier) : -1;
    if (slot >= 0)
        return m_rings[mode].slot(slot);
    // When no slot holds the identifier, the cleared sample carries the one asked for, so the
    // caller can still place it.
    StatSample sample = SampleRing::clearedSample(m_sampleValueCount);
    sample.sampleID = identifier;
    return sample;
}

double StatCollector::samplePeak(qint64 mode, int v) const {
    if (!StorageModes::isValid(mode) || v < 0 || v >= m_sampleValueCount)
        return 0;
    // Nothing is kept until the first read. All modes start stale, because samples that arrived
    // earlier had no flags to set.
    if (!m_peaks) {
        m_peaks = std::make_unique<Peaks>();
        m_peaks->stale.fill(true);
    }
    Peaks& peaks = *m_peaks;
    if (peaks.stale[mode]) {
        // One stale mode has all its values recomputed together, so a graph that reads several of
        // them walks the ring for the first read only.
        for (int i = 0; i < m_sampleValueCount; ++i)
            peaks.values[mode][i] = m_rings[mode].peak(i);
        peaks.stale[mode] = false;
    }
    return peaks.values[mode][v];
}

void StatCollector::clearStorageForType(qint64 mode) {
    if (!StorageModes::isValid(mode))
        return;
    for (const auto& item : m_items)
        item->clearStorageForType(mode);
    m_rings[mode].clear(SampleRing::ClearStyle::Collector);
}

void StatCollector::clearAllStorages() {
    for (qint64 mode = 0; mode < StorageModes::kCount; ++mode)
        clearStorageForType(mode);
}

void StatCollector::pushSamplesAtIndex(qint64 mode, qint64 n) {
    if (!StorageModes::isValid(mode) || n <= 0 || n >= StorageModes::kRingSlots)
        return;
    SampleRing& ring = m_rings[mode];
    // An empty ring has nothing to move: the samples that follow ask for their room.
    const int stored = ring.storedSlots();
    // Room is asked for the ring as it will be after the move: with 5 slots stored and n = 3, for
    // 8. The ring is told the answer and still pushes when growth is refused.
    ring.push(int(n), stored == 0 || mayGrowRing(nullptr, mode, ring.bytesToStore(stored + int(n))));
}

void StatCollector::setSampleBudget(SampleBudget* budget) {
    SampleBudget* old = m_account.budget();
    // Setting the same budget again must stop here, or the collector would be removed and added
    // anew.
    if (budget == old)
        return;
    if (old)
        old->remove(this);
    // The old budget lets go of the collector before the account changes, and the new one takes it
    // on after, so each sees the account while it is tied to that budget.
    m_account.setBudget(budget);
    if (budget)
        budget->add(this);
}

SampleBudget::Standing StatCollector::standingOf(const StatCollectorItem* item, qint64 mode) const {
    using Standing = SampleBudget::Standing;
    const SampleBudget* budget = m_account.budget();
    // Live rings depend only on whether the collector is shown. History must also belong to a
    // selected holder: the item when there is one, else the collector.
    if (mode == 0)
        return budget && budget->shows(*this) ? Standing::ShownLive : Standing::HiddenLive;
    // Few items are selected: most history is known to be hidden without asking the server.
    const bool viewed = (item ? item->selected : selected) && budget && budget->shows(*this);
    return viewed ? Standing::ShownHistory : Standing::HiddenHistory;
}

bool StatCollector::mayGrowRing(const StatCollectorItem* item, qint64 mode, qint64 bytes) {
    SampleBudget* budget = m_account.budget();
    // The order matters: makeRoom is the costly last resort, reached only when bytes are really
    // wanted, a budget exists and it has no room left. The standing passed on tells the budget how
    // much the asking ring counts.
    return bytes <= 0 || !budget || budget->hasRoom(bytes) || budget->makeRoom(bytes, standingOf(item, mode));
}

bool StatCollector::ringViewed(const SampleRing& ring) const {
    return standingOf(ring.item(), ring.mode()) == SampleBudget::Standing::ShownHistory;
}

void StatCollector::releaseRings(SampleBudget::Standing standing, qint64 wanted) {
    using Standing = SampleBudget::Standing;
    const bool history = standing == Standing::HiddenHistory || standing == Standing::ShownHistory;
    // Live rings stand as their collector does, and history is viewed only where its collector is shown.
    const bool shown = standingOf(nullptr, 0) == Standing::ShownLive;
    // A shown collector has no hidden live rings, and a hidden one has no viewed history, so
    // neither needs a walk of its rings.
    if ((standing == Standing::HiddenLive && shown) || (standing == Standing::ShownHistory && !shown))
        return;
    const SampleRingAccount::Rings& rings = history ? m_account.history() : m_account.live();
    // The goal is a level of held bytes: with 1000 held and 300 wanted, the loop stops once 700 or
    // fewer remain.
    const qint64 goal = m_account.held() - wanted;
    for (auto it = rings.begin(); it != rings.end() && m_account.held() > goal;) {
        // Releasing a ring takes it off the list.
        SampleRing& ring = **it++;
        // History is checked ring by ring, since a shown collector can hold selected and
        // unselected items side by side.
        if (!history || ringViewed(ring) == (standing == Standing::ShownHistory))
            releaseRing(ring);
    }
}

void StatCollector::releaseRing(SampleRing& ring) {
    // An item's ring is released through the item. Only the collector's own rings feed m_peaks, so
    // only they make it stale.
    if (StatCollectorItem* item = ring.item()) {
        item->releaseRing(ring.mode());
        return;
    }
    ring.release();
    if (m_peaks)
        m_peaks->stale[ring.mode()] = true;
}

double StatCollector::lowestSampleForStorageType(qint64 mode) const {
    if (!StorageModes::isValid(mode))
        return 0;
    if (m_storageType != 2) {
        const double id = m_rings[mode].slotID(0);
        // An identifier of -1 in the newest slot is reported as 0.
        return id == -1 ? 0 : id;
    }
    bool found = false;
    double lowest = 0;
    for (const auto& item : m_items) {
        // Items whose values are not loaded are left out, so they can't pull the minimum down.
        // With loaded items at 40 and 25 the answer is 25; with none loaded it is 0.
        if (!item->sampleIndex(mode).valuesLoaded)
            continue;
        const double id = item->lowestSampleForStorageType(mode);
        // The first item sets the value outright, because a minimum taken against the initial 0
        // would stay 0.
        lowest = found ? std::min(lowest, id) : id;
        found = true;
    }
    return lowest;
}

std::shared_ptr<StatCollectorItem> StatCollector::createItem() const {
    // newItemWithKey passes this null on, so callers have to expect no item even when the
    // collector is not full.
    return nullptr;
}

std::shared_ptr<StatCollectorItem> StatCollector::itemWithKey(const QString& key, bool temporary) {
    auto found = findItem(key);
    // A temporary item stays hidden from a caller that wants a permanent one.
    // xmlItemFromAttributes relies on this: it gets null, calls newItemWithKey and so turns the
    // temporary item into a permanent one.
    if (found && (temporary || !found->temporary))
        return found;
    if (!temporary)
        return nullptr;
    auto item = newItemWithKey(key);
    // Set afterwards, because newItemWithKey clears the flag.
    if (item)
        item->temporary = true;
    return item;
}

std::shared_ptr<StatCollectorItem> StatCollector::findItem(const QString& key) const {
    const auto found = m_itemsByKey.find(key);
    return found != m_itemsByKey.end() ? found->second : nullptr;
}

std::shared_ptr<StatCollectorItem> StatCollector::newItemWithKey(const QString& key) {
    // Looked up before the limit is checked, so known keys keep working in a full collector.
    // Asking for a temporary item here makes it permanent.
    if (auto existing = findItem(key)) {
        existing->temporary = false;
        return existing;
    }
    if (m_items.size() >= kMaxItems) {
        reportItemLimit();
        return nullptr;
    }
    auto item = createItem();
    if (!item)
        return nullptr;
    item->config = m_config;
    item->key = key;
    item->temporary = false;
    item->parent = this;
    item->setAccount(&m_account);
    m_items.push_back(item);
    // removeOldItems erases from the map by the item's key, so a key must not change once the item
    // is listed.
    m_itemsByKey.emplace(key, item);
    return item;
}

std::shared_ptr<StatCollectorItem> StatCollector::findOrCreateItem(const QString& key) {
    if (auto existing = findItem(key))
        return existing;
    auto item = newItemWithKey(key);
    if (item)
        childrenChanged = true;
    return item;
}

bool StatCollector::removeOldItems() {
    std::vector<std::shared_ptr<StatCollectorItem>> removed;
    return removeOldItems(removed);
}

bool StatCollector::removeOldItems(std::vector<std::shared_ptr<StatCollectorItem>>& removed) {
    // The partition gathers the missing items at the end and keeps the order of those that stay.
    const auto gone =
        std::stable_partition(m_items.begin(), m_items.end(), [](const auto& item) { return item->exists; });
    if (gone == m_items.end())
        return false;
    for (auto it = gone; it != m_items.end(); ++it) {
        (*it)->setAccount(nullptr);
        (*it)->parent = nullptr;
        // The map entry goes while the pointer still holds the item: the move below leaves the
        // list's pointers null.
        m_itemsByKey.erase((*it)->key);
    }
    removed.insert(removed.end(), std::make_move_iterator(gone), std::make_move_iterator(m_items.end()));
    m_items.erase(gone, m_items.end());
    return true;
}

void StatCollector::sort() {
    const auto before = [](const auto& a, const auto& b) { return a->sort(*b) < 0; };
    // Items mostly come in the order they were sorted into: a look costs less than a sort.
    if (!std::is_sorted(m_items.begin(), m_items.end(), before))
        std::stable_sort(m_items.begin(), m_items.end(), before);
}

void StatCollector::setSelectionKey(const QString& key) {
    m_selectionKey = key.isEmpty() ? QString() : key;
}

void StatCollector::addSelectionKeyItem(const QString& key) {
    if (m_selectionKey.isEmpty()) {
        setSelectionKey(key);
        return;
    }
    QStringList parts = m_selectionKey.split('|');
    // A key is listed once: adding "b" to "a|b" changes nothing, adding "c" gives "a|b|c".
    if (!parts.contains(key))
        parts.append(key);
    m_selectionKey = parts.join('|');
}

void StatCollector::removeSelectionKeyItem(const QString& key) {
    if (m_selectionKey.isEmpty()) {
        m_selectionKey = QString();
        return;
    }
    QStringList parts = m_selectionKey.split('|');
    parts.removeAll(key);
    // Goes through setSelectionKey so that removing the last key leaves null rather than an empty
    // string.
    setSelectionKey(parts.join('|'));
}

void StatCollector::addDelegate(StatCollectorDelegate* delegate) {
    if (std::find(m_delegates.begin(), m_delegates.end(), delegate) == m_delegates.end())
        m_delegates.push_back(delegate);
}

void StatCollector::removeDelegate(StatCollectorDelegate* delegate) {
    std::erase(m_delegates, delegate);
}

void StatCollector::itemLoadedValues(StatCollectorItem* item) {
    // The loop runs over a copy, so a delegate can add or remove delegates during the call without
    // breaking the iteration.
    const auto delegates = m_delegates;
    for (StatCollectorDelegate* delegate : delegates)
        delegate->collectorLoadedValueForItem(this, item);
}

void StatCollector::reportItemLimit() {
    // The flag is raised before the delegates are called and is not lowered again, so they hear of
    // the limit once in the collector's life.
    if (std::exchange(m_itemLimitReported, true))
        return;
    const auto delegates = m_delegates;
    for (StatCollectorDelegate* delegate : delegates)
        delegate->collectorReachedItemLimit(this);
}

void StatCollector::prepareForReply() {
    clearUpdatedFlags();
    newSession = false;
    markedAsMissing = false;
    childrenChanged = false;
}

std::vector<std::shared_ptr<StatCollectorItem>> StatCollector::finishReply() {
    std::vector<std::shared_ptr<StatCollectorItem>> removed;
    // Items are removed only after a live reply, one that updated mode 0. A reply with history
    // alone leaves them all in place. A removal counts as a change of children, so the delegates
    // are told below.
    if (updatedForInterval(0) && removeOldItems(removed))
        childrenChanged = true;
    if (!childrenChanged)
        return removed;
    const auto delegates = m_delegates;
    for (StatCollectorDelegate* delegate : delegates)
        delegate->collectorChildrenChanged(this);
    childrenChanged = false;
    return removed;
}

void StatCollector::clearUpdatedFlags() {
    for (SampleRing& ring : m_rings)
        ring.config.updated = false;
}

void StatCollector::xmlMarkItemsAsMissing() {
    // The first half of a mark and sweep: xmlItemFromAttributes sets the flag again for each item
    // reported, and finishReply can then remove those still without it.
    for (const auto& item : m_items)
        item->exists = false;
}

void StatCollector::xmlMarkItemsAsExisting() {
    for (const auto& item : m_items)
        item->exists = true;
}

void StatCollector::xmlProcessStatNode(const XmlAttributes& attributes, qint64 mode) {
    (void)attributes;
    (void)mode;
}

const QString& StatCollector::keyRead(const XmlAttributes& attributes, std::string_view name) {
    // The buffer is shared by all reads, so the reference returned shows the next key once this is
    // called again.
    attributes.assignString(name, m_keyRead);
    return m_keyRead;
}

std::shared_ptr<StatCollectorItem> StatCollector::xmlItemWithKey(const QString& key) {
    return itemWithKey(key);
}

std::shared_ptr<StatCollectorItem> StatCollector::xmlItemFromAttributes(const XmlAttributes& attributes,
                                                                        qint64 index, qint64 mode) {
    (void)index;
    const QString* key = &m_config->itemAttributeOverideKey;
    // The first configured name present in the attributes gives the key, even when its value is
    // empty. With none present, the configured override key stands in.
    for (std::string_view name : m_config->itemAttributeKeys) {
        if (attributes.contains(name)) {
            key = &keyRead(attributes, name);
            break;
        }
    }
    auto item = xmlItemWithKey(*key);
    // The item can be null here, so an override of the hook must accept that. An item made during
    // a new session gets the hook twice, first with null and then with the item itself.
    if (newSession)
        xmlUpdateItemForSessionChange(item.get(), attributes);
    if (!item) {
        item = newItemWithKey(*key);
        if (!item)
            return nullptr;
        xmlUpdateItemForSessionChange(item.get(), attributes);
        // Also reached when a temporary item was made permanent, which changes what the children
        // are for a caller that skips temporary ones.
        childrenChanged = true;
    }
    xmlUpdateItem(*item, attributes, mode);
    item->protocolVersion = protocolVersion;
    // Keeps the item through the removal in finishReply.
    item->exists = true;
    return item;
}

void StatCollector::xmlUpdateItem(StatCollectorItem& item, const XmlAttributes& attributes, qint64 mode) {
    (void)item;
    (void)attributes;
    (void)mode;
}

void StatCollector::xmlUpdateItemForSessionChange(StatCollectorItem* item, const XmlAttributes& attributes) {
    (void)item;
    (void)attributes;
}

void StatCollector::xmlAddSample(const XmlAttributes& attributes, qint64 mode, qint64 slot) {
    // Samples of a storage type 2 collector are its items'; a reply's "s" never carries them here.
    if (m_storageType == 2 || !StorageModes::isValid(mode))
        return;
    SampleRing& ring = m_rings[mode];
    // Marked even if the sample is refused below, which costs no more than one recomputation.
    if (m_peaks)
        m_peaks->stale[mode] = true;
    const SampleWriter::Sample sample = SampleWriter::read(*m_config, attributes);
    double identifier = sample.identifier;
    const double newest = ring.slotID(0);
    // An identifier of 0 is replaced by the one after the newest: 121 when the ring holds 120. If
    // the newest reads -1 the result is 0, which the check below refuses.
    if (identifier == 0)
        identifier = newest + 1;
    // Samples must be newer than the newest held, so one sent again is dropped.
    if (identifier < 1 || identifier <= newest || !StorageModes::isValidSlot(slot))
        return;
    // Slots count from 0, so slot 7 needs room for 8. A ring that already has the capacity doesn't
    // ask the budget.
    if (slot >= ring.capacity() && !mayGrowRing(nullptr, mode, ring.bytesToStore(int(slot) + 1)))
        return;
    SampleWriter::write(ring, int(slot), sample, identifier, SampleWriter::EmptyRule::Integer);
}

QString StatCollector::sampleIdentifierStringFromIdentifiers(const QStringList& identifiers) {
    return identifiers.join('|');
}

std::vector<XmlElement> StatCollector::xmlRequestWithProtocol(const QString& statType, int storageType,
                                                              qint64 protocolVersion) {
    (void)protocolVersion;
    return xmlRequestWithAttributes(statType, storageType,
                                    RequestDescription{{"0"}, std::nullopt, std::nullopt});
}

std::vector<XmlElement> StatCollector::xmlRequestWithAttributes(const QString& statType, int storageType,
                                                                const RequestDescription& request) {
    XmlElement stat(QStringLiteral("stat"));
    const QString samples = sampleIdentifierStringFromIdentifiers(request.identifiers);
    // The samples attribute sits on the element whose rings hold them: the stat itself, or an item
    // inside it for storage type 2.
    if (storageType != 2) {
        stat.addAttribute(QStringLiteral("samples"), samples);
    } else {
        XmlElement item(QStringLiteral("item"));
        if (request.selectionKey)
            item.addAttribute(QStringLiteral("key"), *request.selectionKey);
        item.addAttribute(QStringLiteral("samples"), samples);
        stat.addChild(std::move(item));
    }
    stat.addAttribute(QStringLiteral("type"), statType);
    if (request.session)
        stat.addAttribute(QStringLiteral("session"), *request.session);
    return {std::move(stat)};
}

void StatCollector::writeRequest(QByteArray& bytes, const FetchAttributes& attributes) {
    (void)attributes;
    if (m_storageType == 2) {
        writeItemGroupRequest(bytes);
        return;
    }
    bytes += "<stat samples=\"";
    ItemRequestGroups::writeIdentifier(bytes, m_rings[0].slotID(0));
    // History is asked for only while the collector is selected. The newest identifiers are then
    // joined in mode order, as in "120|40|8", so the position in the list tells the mode.
    if (selected) {
        for (int mode = 1; mode < StorageModes::kCount; ++mode) {
            bytes += '|';
            ItemRequestGroups::writeIdentifier(bytes, m_rings[mode].slotID(0));
        }
    }
    bytes += "\" type=\"";
    XmlElement::writeAttributeValue(bytes, m_statType);
    bytes += "\" session=\"";
    XmlElement::writeNumber(bytes, session);
    bytes += "\"/>";
}

std::vector<XmlElement> StatCollector::xmlRequestFromAttributes(const FetchAttributes& attributes) {
    QByteArray bytes;
    // The elements are read back from the written bytes, so a subclass that overrides writeRequest
    // changes both forms at once.
    writeRequest(bytes, attributes);
    XmlElement holder(QStringLiteral("request"));
    holder.setWrittenChildren(bytes);
    const QList<XmlElement>& children = std::as_const(holder).children();
    return {children.begin(), children.end()};
}

void StatCollector::writeItemGroupRequest(QByteArray& bytes) {
    bytes += "<stat type=\"";
    XmlElement::writeAttributeValue(bytes, m_statType);
    bytes += "\" session=\"";
    XmlElement::writeNumber(bytes, session);
    bytes += '"';
    // A collector that uses the selection key sends one item element for its whole selection and
    // skips the groups made from its items.
    if (m_config->xmlUseSelectionKey) {
        bytes += "><item samples=\"0\"";
        if (!m_selectionKey.isEmpty()) {
            bytes += " keys=\"";
            // Keys are kept with "|" but sent with commas, "a|b" as "a,b". The replacement works
            // on a copy, as it would otherwise change the stored key.
            XmlElement::writeAttributeValue(bytes, QString(m_selectionKey).replace('|', ','));
            bytes += '"';
        }
        bytes += "/></stat>";
        return;
    }
    const ItemRequestGroups::Children& groups = m_requestGroups.children(m_items);
    // The start tag is still open here, so the attribute must be written before either ending
    // below.
    if (groups.partial)
        bytes += " partial=\"1\"";
    if (groups.written.isEmpty()) {
        bytes += "/>";
        return;
    }
    bytes += '>';
    bytes += groups.written;
    bytes += "</stat>";
}
