#pragma once

#include "collectors/CollectorConfig.h"
#include "collectors/ItemRequestGroups.h"
#include "collectors/SampleBudget.h"
#include "collectors/SampleRing.h"
#include "collectors/SampleRingAccount.h"
#include "collectors/StatCollectorDelegate.h"
#include "collectors/StatCollectorItem.h"
#include "collectors/StorageModes.h"
#include "platform/XmlAttributes.h"
#include "platform/XmlElement.h"

#include <QHashFunctions>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

// What the fetch scheduler hands a due collector when it builds a request.
struct FetchAttributes {
    qint64 protocol = 0;
    // The collector is selected: ask for every storage mode.
    bool all = false;
};

// What the class-level request builder takes.
struct RequestDescription {
    QStringList identifiers;
    std::optional<QString> session;
    std::optional<QString> selectionKey;
};

// The base of every statistic's collector: its items, its delegates and the eight rings of its own samples.
// A subclass is its constants and its configuration plus a few ingestion hooks.
class StatCollector {
public:
    // Class-level constants; every subclass hides them with its own.
    static constexpr const char* kStatType = "";
    static constexpr int kSampleCount = 0;
    static constexpr int kStorageType = 1;

    StatCollector(QString statType, int sampleCount, int storageType);
    virtual ~StatCollector();
    StatCollector(const StatCollector&) = delete;
    StatCollector& operator=(const StatCollector&) = delete;

    const QString& statType() const { return m_statType; }
    int sampleValueCount() const { return m_sampleValueCount; }
    // 1: the collector's own rings hold the samples; 2: its items' rings do.
    int storageType() const { return m_storageType; }
    const CollectorConfig& config() const { return *m_config; }
    virtual double updateFrequencyForVersion(qint64 protocolVersion) const;

    // State kept by the protocol client and the panels.
    bool selected = false;
    bool loadingHistory = false;
    bool markedAsMissing = false;
    bool needsUpdate = false;
    bool childrenChanged = false;
    bool newSession = false;
    double nextUpdate = 0;
    qint64 session = 0;
    qint64 protocolVersion = 0;

    // Rings. A mode outside 0-7 reads as an empty ring and changes nothing.
    SampleIndexConfig sampleIndex(qint64 mode) const;
    double idForInterval(qint64 mode) const;
    void setIDForInterval(double identifier, qint64 mode);
    bool updatedForInterval(qint64 mode) const;
    void setUpdatedForInterval(bool updated, qint64 mode);
    StatSample sampleAtIndex(qint64 slot, qint64 mode) const;
    StatSample sampleWithIdentifier(double identifier, qint64 mode) const;
    // The largest of 0 and value v over the mode's ring as of the last sample that reached it (storage
    // type 1 collectors; 0 otherwise).
    double samplePeak(qint64 mode, int v) const;
    void clearStorageForType(qint64 mode);
    void clearAllStorages();
    void pushSamplesAtIndex(qint64 mode, qint64 n);
    virtual double lowestSampleForStorageType(qint64 mode) const;

    // The server's budget, which the rings of the collector and of its items count against; none: they
    // count nowhere and grow as they please.
    void setSampleBudget(SampleBudget* budget);
    SampleBudget* sampleBudget() const { return m_account.budget(); }
    // What the rings of the collector and of its items hold.
    qint64 heldSampleBytes() const { return m_account.held(); }
    // Whether a ring of the collector (item none) or of one of its items may take `bytes` more; the budget
    // makes room for it when it can.
    bool mayGrowRing(const StatCollectorItem* item, qint64 mode, qint64 bytes);
    // Releases rings that stand so, the oldest first, until `wanted` bytes are let go or none is left.
    void releaseRings(SampleBudget::Standing standing, qint64 wanted);

    // The most items a collector holds, temporary ones included, enough for a host of containers with
    // thousands of interfaces. Items beyond it are not made: what an agent reports of them is ignored, and
    // the delegates hear of it once.
    static constexpr size_t kMaxItems = 10000;

    // Items, in creation order.
    const std::vector<std::shared_ptr<StatCollectorItem>>& items() const { return m_items; }
    // Finds a permanent item; with `temporary` set, makes a temporary one when none has the key.
    std::shared_ptr<StatCollectorItem> itemWithKey(const QString& key, bool temporary = false);
    // Finds an item without making one (items made only to receive samples included).
    std::shared_ptr<StatCollectorItem> findItem(const QString& key) const;
    // The item with the key, made permanent; else a new one, or none when the collector is full.
    std::shared_ptr<StatCollectorItem> newItemWithKey(const QString& key);
    // Removes the items that the last live reply did not report; answers whether any went.
    bool removeOldItems();
    // The same, the items removed added to `removed`.
    bool removeOldItems(std::vector<std::shared_ptr<StatCollectorItem>>& removed);
    void sort();

    // Item keys joined by "|"; null when none.
    QString selectionKey() const { return m_selectionKey; }
    void setSelectionKey(const QString& key);
    void addSelectionKeyItem(const QString& key);
    void removeSelectionKeyItem(const QString& key);

    void addDelegate(StatCollectorDelegate* delegate);
    void removeDelegate(StatCollectorDelegate* delegate);
    const std::vector<StatCollectorDelegate*>& delegates() const { return m_delegates; }
    void itemLoadedValues(StatCollectorItem* item);

    // Reply bookkeeping around a parse: the flags cleared before each reply, and after it the removal of
    // items a live reply left out and the news of changed items. The items removed are handed back: the
    // caller lets go of them when it suits it, for freeing thousands takes a while.
    void prepareForReply();
    std::vector<std::shared_ptr<StatCollectorItem>> finishReply();
    void clearUpdatedFlags();

    // Ingestion hooks.
    virtual void xmlMarkItemsAsMissing();
    void xmlMarkItemsAsExisting();
    virtual void xmlProcessStatNode(const XmlAttributes& attributes, qint64 mode);
    virtual std::shared_ptr<StatCollectorItem> xmlItemWithKey(const QString& key);
    virtual std::shared_ptr<StatCollectorItem> xmlItemFromAttributes(const XmlAttributes& attributes,
                                                                     qint64 index, qint64 mode);
    virtual void xmlUpdateItem(StatCollectorItem& item, const XmlAttributes& attributes, qint64 mode);
    virtual void xmlUpdateItemForSessionChange(StatCollectorItem* item, const XmlAttributes& attributes);
    void xmlAddSample(const XmlAttributes& attributes, qint64 mode, qint64 slot);

    // Requests.
    // Appends the collector's elements of a fetch request to `bytes`, written straight in: a client asks
    // every due collector of every server at each fetch.
    virtual void writeRequest(QByteArray& bytes, const FetchAttributes& attributes);
    // The same elements read back.
    std::vector<XmlElement> xmlRequestFromAttributes(const FetchAttributes& attributes);
    static std::vector<XmlElement> xmlRequestWithProtocol(const QString& statType, int storageType,
                                                          qint64 protocolVersion);
    static std::vector<XmlElement> xmlRequestWithAttributes(const QString& statType, int storageType,
                                                            const RequestDescription& request);
    static QString sampleIdentifierStringFromIdentifiers(const QStringList& identifiers);

protected:
    CollectorConfig& mutableConfig() { return *m_config; }
    // The item class; a collector without one makes no items.
    virtual std::shared_ptr<StatCollectorItem> createItem() const;
    // The item with the key, temporary or not; else a new one, which changes the children.
    std::shared_ptr<StatCollectorItem> findOrCreateItem(const QString& key);
    // An item's key attribute, read into one buffer kept from item to item; valid until the next read.
    const QString& keyRead(const XmlAttributes& attributes, std::string_view name);

private:
    void writeItemGroupRequest(QByteArray& bytes);
    void reportItemLimit();
    SampleBudget::Standing standingOf(const StatCollectorItem* item, qint64 mode) const;
    // Whether the window shows the ring's samples: its holder's details page is open.
    bool ringViewed(const SampleRing& ring) const;
    void releaseRing(SampleRing& ring);

    QString m_statType;
    int m_sampleValueCount;
    int m_storageType;
    std::shared_ptr<CollectorConfig> m_config;
    // Before the rings, which leave it when they go.
    SampleRingAccount m_account;
    std::array<SampleRing, StorageModes::kCount> m_rings;
    // Peaks are recomputed when read after a sample reached their ring, not once per sample of a batch.
    // Only graphs read them: a collector that none draws holds none.
    struct Peaks {
        std::array<std::array<double, StorageModes::kMaxValues>, StorageModes::kCount> values{};
        std::array<bool, StorageModes::kCount> stale{};
    };
    mutable std::unique_ptr<Peaks> m_peaks;
    std::vector<std::shared_ptr<StatCollectorItem>> m_items;
    // Keys are unique among the items; a reply of many items must not cost a walk of the list per item.
    // A node per item: most collectors hold a handful, for which a QHash would reserve room for dozens.
    struct KeyHash {
        size_t operator()(const QString& key) const { return qHash(key, QHashSeed::globalSeed()); }
    };
    std::unordered_map<QString, std::shared_ptr<StatCollectorItem>, KeyHash> m_itemsByKey;
    ItemRequestGroups m_requestGroups;
    std::vector<StatCollectorDelegate*> m_delegates;
    QString m_selectionKey;
    bool m_itemLimitReported = false;
    QString m_keyRead;
};
