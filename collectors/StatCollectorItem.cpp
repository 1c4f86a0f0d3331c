/*
 * Holds one item's samples in up to eight rings, one for each storage mode, and decides when a
 * ring is made, shifted or written. Samples of a reply arrive in two steps: pushSamplesAtIndex
 * shifts a ring to free its newest slots, then xmlAddSample fills them by slot number, while
 * addSample does both for a single sample. Readers go through ring(), which gives null for a mode
 * that is not loaded, so they fall back to an empty sample. Storage that grows is first asked of
 * the parent through mayTake. Whatever touches ring 0 ends with liveRingChanged, because fetch
 * requests read the cached identifier and not the ring.
 */
#include "collectors/StatCollectorItem.h"

#include "collectors/SampleWriter.h"
#include "collectors/StatCollector.h"

#include <atomic>

namespace {

// Relaxed order is enough: the counter only has to give each caller a different number, and no
// other data is published through it.
quint64 nextSerial() {
    static std::atomic<quint64> serials{0};
    return serials.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

// The count is clamped to 0-19 before any ring is loaded with it, so the rings of an item agree on
// how many values a sample has.
StatCollectorItem::StatCollectorItem(int sampleCount)
    : config(std::make_shared<CollectorConfig>())
    , m_sampleValueCount(std::clamp(sampleCount, 0, StorageModes::kMaxValues))
    , m_serial(nextSerial()) {
    ringOf(0).load(0, m_sampleValueCount);
    liveRingChanged();
}

StatCollectorItem::~StatCollectorItem() = default;

// A ring object can exist without being loaded, so both are checked. The mode is tested first
// because it indexes the array.
const SampleRing* StatCollectorItem::ring(qint64 mode) const {
    if (!StorageModes::isValid(mode) || !m_rings[mode] || !m_rings[mode]->isLoaded())
        return nullptr;
    return m_rings[mode].get();
}

// The mode must already be valid, as it indexes the array unchecked. The new ring is made but not
// loaded; loadStorageAtIndex does that next.
SampleRing& StatCollectorItem::ringOf(qint64 mode) {
    if (!m_rings[mode]) {
        m_rings[mode] = std::make_unique<SampleRing>();
        SampleRing& made = *m_rings[mode];
        made.setItem(this);
        // The live ring comes and goes with the item, as many as the collector's items; a history ring
        // comes with samples, and its record counts with them.
        if (mode != 0)
            made.countOwnRecord();
        made.setAccount(m_account);
    }
    return *m_rings[mode];
}

void StatCollectorItem::setAccount(SampleRingAccount* account) {
    m_account = account;
    for (const auto& r : m_rings) {
        if (r)
            r->setAccount(account);
    }
}

// An item without a parent has no budget to ask, and a request that needs no new bytes is granted
// without asking.
bool StatCollectorItem::mayTake(qint64 mode, qint64 bytes) {
    return bytes <= 0 || !parent || parent->mayGrowRing(this, mode, bytes);
}

bool StatCollectorItem::mayStore(const SampleRing& ring, int count) {
    // Asked for every sample written: most land in the storage the ring has.
    return count <= ring.capacity() || mayTake(ring.mode(), ring.bytesToStore(count));
}

// The live ring object has to survive, since later samples reuse it, so it only gives up its
// slots; the cached newest identifier is then read again.
void StatCollectorItem::releaseRing(qint64 mode) {
    if (!StorageModes::isValid(mode) || !m_rings[mode])
        return;
    if (mode != 0) {
        m_rings[mode].reset();
        return;
    }
    m_rings[0]->release();
    liveRingChanged();
}

StatSample StatCollectorItem::emptySample(double identifier) const {
    StatSample sample = SampleRing::clearedSample(m_sampleValueCount);
    sample.sampleID = identifier;
    return sample;
}

SampleIndexConfig StatCollectorItem::sampleIndex(qint64 mode) const {
    return StorageModes::isValid(mode) && m_rings[mode] ? m_rings[mode]->config : SampleIndexConfig{};
}

double StatCollectorItem::idForInterval(qint64 mode) const {
    return StorageModes::isValid(mode) && m_rings[mode] ? m_rings[mode]->config.sampleID : 0;
}

StatSample StatCollectorItem::sampleAtIndex(qint64 slot, qint64 mode) const {
    const SampleRing* r = ring(mode);
    if (!r || !StorageModes::isValidSlot(slot))
        return emptySample(0);
    return r->slot(int(slot));
}

// A miss returns an empty sample that still carries the identifier asked for, so the caller can
// tell which one was not found.
StatSample StatCollectorItem::sampleWithIdentifier(double identifier, qint64 mode) const {
    const SampleRing* r = ring(mode);
    const int slot = r ? r->findSlot(identifier) : -1;
    return slot >= 0 ? r->slot(slot) : emptySample(identifier);
}

std::pair<double, double> StatCollectorItem::heldIdentifierRange(qint64 mode) const {
    const SampleRing* r = ring(mode);
    // The range 1 to 0 has its low end above its high end, so a loop or test over it finds
    // nothing.
    return r ? r->storedRange() : std::pair<double, double>{1, 0};
}

void StatCollectorItem::loadStorageAtIndex(qint64 mode) {
    if (!StorageModes::isValid(mode))
        return;
    ringOf(mode).load(int(mode), m_sampleValueCount);
    if (mode == 0)
        liveRingChanged();
}

bool StatCollectorItem::checkDynamicallyLoadedValues(qint64 mode) {
    if (!StorageModes::isValid(mode))
        return false;
    if (ring(mode))
        return true;
    // The room is asked for before the ring is made, so a refusal leaves the item as it was and
    // the parent is told of loaded values only after a load.
    if (!mayTake(mode, SampleRing::ownRecordBytes()))
        return false;
    loadStorageAtIndex(mode);
    if (parent)
        parent->itemLoadedValues(this);
    return true;
}

void StatCollectorItem::clearStorageForType(qint64 mode) {
    if (StorageModes::isValid(mode) && m_rings[mode])
        m_rings[mode]->clear(SampleRing::ClearStyle::Item);
    if (mode == 0)
        liveRingChanged();
}

void StatCollectorItem::clearAllStorages() {
    for (qint64 mode = 0; mode < StorageModes::kCount; ++mode)
        clearStorageForType(mode);
}

void StatCollectorItem::pushSamplesAtIndex(qint64 mode, qint64 n) {
    if (!checkDynamicallyLoadedValues(mode))
        return;
    // A shift by 602 or more is skipped, since no old slot would remain. With 700 samples
    // announced, slots 699 to 602 are refused by xmlAddSample and the last 602 samples overwrite
    // the whole ring.
    if (n > 0 && n < StorageModes::kRingSlots) {
        SampleRing& r = *m_rings[mode];
        // An empty ring has nothing to move: the samples that follow ask for their room.
        r.push(int(n), r.storedSlots() == 0 || mayStore(r, r.storedSlots() + int(n)));
    }
    if (mode == 0)
        liveRingChanged();
}

// An identifier of -1 becomes 0, so that a request built from it asks from the start;
// lowestSampleForStorageType maps the history rings the same way.
void StatCollectorItem::liveRingChanged() {
    const SampleRing* r = ring(0);
    const double id = r ? r->slotID(0) : 0;
    m_newestLive = id == -1 ? 0 : id;
}

double StatCollectorItem::lowestSampleForStorageType(qint64 mode) const {
    if (mode == 0)
        return m_newestLive;
    const SampleRing* r = ring(mode);
    if (!r)
        return 0;
    const double id = r->slotID(0);
    return id == -1 ? 0 : id;
}

qsizetype StatCollectorItem::storedSlots() const {
    qsizetype stored = 0;
    for (const auto& r : m_rings)
        stored += r ? r->storedSlots() : 0;
    return stored;
}

StatCollectorItem* StatCollectorItem::attributeFromAttributes(const XmlAttributes& attributes) {
    (void)attributes;
    return nullptr;
}

void StatCollectorItem::writeSlot(SampleRing& ring, const SampleWriter::Sample& sample, double identifier,
                                  int slot) {
    SampleWriter::write(ring, slot, sample, identifier, SampleWriter::EmptyRule::OnlyOne);
    // Slot 0 is the newest, so the ring's index follows it. The time is taken from the header
    // after the write, which has just filled it.
    if (slot == 0) {
        ring.config.sampleID = identifier;
        ring.config.time = ring.header(0).time;
    }
    if (&ring == m_rings[0].get())
        liveRingChanged();
}

void StatCollectorItem::xmlAddSample(const XmlAttributes& attributes, qint64 mode, qint64 slot) {
    // The slot is checked before it is narrowed to int: it comes from counts in the reply and may
    // be negative or huge.
    if (!checkDynamicallyLoadedValues(mode) || !StorageModes::isValidSlot(slot))
        return;
    SampleRing& ring = *m_rings[mode];
    // Storing slot 9 needs the newest 10 slots, hence the one added.
    if (!mayStore(ring, int(slot) + 1))
        return;
    const SampleWriter::Sample sample = SampleWriter::read(*config, attributes);
    writeSlot(ring, sample, sample.identifier, int(slot));
}

void StatCollectorItem::addSample(const XmlAttributes& attributes, qint64 mode) {
    if (!checkDynamicallyLoadedValues(mode))
        return;
    SampleRing& ring = *m_rings[mode];
    const SampleWriter::Sample sample = SampleWriter::read(*config, attributes);
    double identifier = sample.identifier;
    const double newest = ring.slotID(0);
    // A sample without an identifier follows the newest one: after 41 it becomes 42. One that is
    // not above the newest is dropped, so a repeated sample does not shift the ring twice.
    if (identifier == 0)
        identifier = newest + 1;
    if (identifier < 1 || identifier <= newest)
        return;
    ring.push(1, ring.storedSlots() == 0 || mayStore(ring, ring.storedSlots() + 1));
    // Room for slot 0 is asked for by itself; if it is refused, the shift has been made but no
    // sample is written.
    if (mayStore(ring, 1))
        writeSlot(ring, sample, identifier, 0);
}

int StatCollectorItem::sort(const StatCollectorItem& other) const {
    (void)other;
    return 0;
}
