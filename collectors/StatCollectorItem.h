#pragma once

#include "collectors/CollectorConfig.h"
#include "collectors/SampleRing.h"
#include "collectors/StorageModes.h"
#include "platform/XmlAttributes.h"

#include <QString>

#include <array>
#include <memory>

namespace SampleWriter {
struct Sample;
}

class StatCollector;

// One item of a collector (an interface, a volume, a disk, a sensor, a process, a drive...) with its own
// rings. Only ring 0 exists at first; a history ring comes into being when a reply first brings samples
// of its mode.
class StatCollectorItem {
public:
    explicit StatCollectorItem(int sampleCount);
    virtual ~StatCollectorItem();
    StatCollectorItem(const StatCollectorItem&) = delete;
    StatCollectorItem& operator=(const StatCollectorItem&) = delete;

    // Given by the collector that makes the item and unique among its items; never changed afterwards.
    QString key;
    QString alternateKey;
    // The owning collector; null for items that belong to no collector, and once the collector is gone.
    StatCollector* parent = nullptr;
    std::shared_ptr<const CollectorConfig> config;
    bool exists = false;
    bool temporary = false;
    bool hidden = false;
    bool selected = false;
    qint64 protocolVersion = 0;

    int sampleValueCount() const { return m_sampleValueCount; }
    // Never the same for two items of one run, unlike an address, which a later item may reuse.
    quint64 serial() const { return m_serial; }

    // Rings. Readers never load a ring; a mode outside 0-7 reads as an unloaded ring.
    SampleIndexConfig sampleIndex(qint64 mode) const;
    virtual double idForInterval(qint64 mode) const;
    virtual StatSample sampleAtIndex(qint64 slot, qint64 mode) const;
    virtual StatSample sampleWithIdentifier(double identifier, qint64 mode) const;
    // The identifiers that sampleWithIdentifier may find a sample of, lowest and highest.
    std::pair<double, double> heldIdentifierRange(qint64 mode) const;
    void loadStorageAtIndex(qint64 mode);
    // Loads the mode's ring when it is not, if the budget has room for it; whether it is loaded.
    bool checkDynamicallyLoadedValues(qint64 mode);
    void clearStorageForType(qint64 mode);
    void clearAllStorages();
    void pushSamplesAtIndex(qint64 mode, qint64 n);
    // The newest identifier held for a mode, for fetch requests.
    double lowestSampleForStorageType(qint64 mode) const;
    // The slots that the item's rings store, all modes together: what its samples cost.
    qsizetype storedSlots() const;
    // Where what its rings hold is counted: its collector's account while it belongs to one.
    void setAccount(SampleRingAccount* account);
    // Lets go of a ring to make room: a history ring is no longer loaded, the live ring keeps no slot.
    void releaseRing(qint64 mode);

    // Ingestion.
    virtual void xmlResetAttributes() {}
    virtual void xmlRemoveInvalidAttributes() {}
    // An object of the item that takes the samples of an "a" element; none by default.
    virtual StatCollectorItem* attributeFromAttributes(const XmlAttributes& attributes);
    void xmlAddSample(const XmlAttributes& attributes, qint64 mode, qint64 slot);
    // A sample without a slot: written into slot 0 after a shift of one, when it is newer than slot 0.
    void addSample(const XmlAttributes& attributes, qint64 mode);

    // Ordering for the collector's sort: negative, 0 or positive. Items of the base class are all equal.
    virtual int sort(const StatCollectorItem& other) const;

protected:
    const SampleRing* ring(qint64 mode) const;
    StatSample emptySample(double identifier) const;

private:
    void writeSlot(SampleRing& ring, const SampleWriter::Sample& sample, double identifier, int slot);
    // The mode's ring, made when first needed.
    SampleRing& ringOf(qint64 mode);
    // Whether the ring may store its newest `count` slots: it does, or its collector grants the room.
    bool mayStore(const SampleRing& ring, int count);
    bool mayTake(qint64 mode, qint64 bytes);
    // Called after anything that may change the live ring's newest sample.
    void liveRingChanged();

    int m_sampleValueCount;
    const quint64 m_serial;
    SampleRingAccount* m_account = nullptr;
    // The live ring's newest identifier, kept here because every fetch request reads it for every item and
    // the rings lie far apart in memory; beside the flags that a request reads too.
    double m_newestLive = 0;
    // Made as the modes are loaded: most items only ever hold the live one, and a collector can hold
    // thousands of items.
    std::array<std::unique_ptr<SampleRing>, StorageModes::kCount> m_rings;
};
