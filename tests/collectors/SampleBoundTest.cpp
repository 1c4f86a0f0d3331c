// The samples of a server stay within its budget whatever the replies bring: rings grow at the cost of rings
// the window needs less, the live samples of what it shows are never let go, and a real computer's whole
// history fits with room to spare.
#include "TestCollectors.h"
#include "collectors/SampleBudget.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

constexpr int kFull = StorageModes::kRingSlots;
constexpr int kNewest = 5000;

// The window as a budget asks it: the collectors whose figures it shows.
struct Window : SampleBudget::Delegate {
    QSet<QString> shown{"items"};
    int drops = 0;
    bool sampleBudgetShows(const StatCollector& collector) const override {
        return shown.contains(collector.statType());
    }
    void sampleBudgetDroppedSamples() override { ++drops; }
};

// `count` samples of an item, identifiers up to `newest`.
std::string itemSamples(const std::string& key, int count, int newest = kNewest) {
    std::string xml = "<item uuid=\"" + key + "\" samples=\"" + std::to_string(count) + "\">";
    xml.reserve(xml.size() + size_t(count) * 32);
    for (int id = newest - count + 1; id <= newest; ++id) {
        const std::string text = std::to_string(id);
        xml.append("<s id=\"").append(text).append("\" d=\"").append(text).append("\" u=\"1\"/>");
    }
    return xml + "</item>";
}

// A reply of one statistic in a mode; "partial", unless told otherwise, keeps the items it does not list.
std::string reply(const std::string& type, int mode, const std::string& inside, bool partial = true) {
    return "<ovk type=\"104\"><stat type=\"" + type + "\" interval=\"" + std::to_string(mode) + "\" id=\"" +
           std::to_string(kNewest) + "\"" + (partial ? " partial=\"1\"" : "") + ">" + inside +
           "</stat></ovk>";
}

// A server's collectors counting against one budget: "items", which the window shows, and "hidden".
struct Server {
    Window window;
    SampleBudget budget;
    ReplyDriver driver;

    explicit Server(qint64 bound) : budget(window, bound) {
        for (const char* type : {"items", "hidden"})
            add(std::make_shared<ItemCollector>(type));
    }

    void add(std::shared_ptr<StatCollector> collector) {
        collector->session = 0;
        collector->addDelegate(&driver.delegate);
        collector->setSampleBudget(&budget);
        driver.collectors[collector->statType().toStdString()] = std::move(collector);
    }
    StatCollector& collector(const std::string& type) { return *driver.collectors.at(type); }
    std::shared_ptr<StatCollectorItem> item(const std::string& type, const std::string& key) {
        return collector(type).findItem(QString::fromStdString(key));
    }
    qint64 countedByCollectors() const {
        qint64 held = 0;
        for (const auto& [type, collector] : driver.collectors)
            held += collector->heldSampleBytes();
        return held;
    }
};

// Where a ring is, from the least needed by the window to the most.
struct Place {
    const char* name;
    const char* type;
    int mode;
    // The item's details page is open.
    bool selected;
};
const Place hiddenHistory{"hidden history", "items", 3, false};
const Place hiddenLive{"hidden live", "hidden", 0, false};
const Place shownHistory{"shown history", "items", 3, true};
const Place shownLive{"shown live", "items", 0, false};

void fillRing(Server& server, const Place& place, const std::string& key) {
    if (place.selected)
        server.collector(place.type).newItemWithKey(QString::fromStdString(key))->selected = true;
    ASSERT_TRUE(server.driver.reply(reply(place.type, place.mode, itemSamples(key, kFull))));
}

// The slots that the ring stores, which hold the newest samples in order.
int storedNewest(const StatCollectorItem& item, int mode) {
    int stored = 0;
    while (stored < kFull && item.sampleAtIndex(stored, mode).sampleID == kNewest - stored)
        ++stored;
    return stored;
}

TEST(SampleBound, ARingGrowsAtTheCostOfRingsTheWindowNeedsLessAndElseKeepsToWhatFits) {
    struct Case {
        Place filler;
        Place newcomer;
        bool newcomerStored;
    };
    const Case cases[] = {
        {hiddenHistory, shownLive, true},      {hiddenHistory, hiddenLive, true},
        {hiddenHistory, hiddenHistory, false}, {hiddenLive, shownHistory, true},
        {hiddenLive, hiddenHistory, false},    {shownHistory, shownLive, true},
        {shownHistory, hiddenLive, false},     {shownLive, shownLive, false},
        {shownLive, hiddenHistory, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.newcomer.name) + " after " + c.filler.name);
        // Room for two full rings and some.
        Server server(60000);
        int fillers = 0;
        while (server.window.drops == 0 && fillers < 10)
            fillRing(server, c.filler, "f" + std::to_string(fillers++));
        ASSERT_EQ(fillers, 3) << "the third ring does not fit";
        const auto first = server.item(c.filler.type, "f0");
        ASSERT_EQ(storedNewest(*first, c.filler.mode), kFull);
        EXPECT_LT(storedNewest(*server.item(c.filler.type, "f2"), c.filler.mode), kFull / 2)
            << "the ring that did not fit keeps its newest samples that did";

        fillRing(server, c.newcomer, "n");
        const auto newcomer = server.item(c.newcomer.type, "n");
        ASSERT_TRUE(newcomer);
        if (c.newcomerStored) {
            EXPECT_EQ(storedNewest(*newcomer, c.newcomer.mode), kFull);
            EXPECT_EQ(storedNewest(*first, c.filler.mode), 0) << "the oldest ring that stands lower went";
            EXPECT_EQ(first->sampleIndex(c.filler.mode).valuesLoaded, c.filler.mode == 0);
        } else {
            EXPECT_LT(storedNewest(*newcomer, c.newcomer.mode), kFull / 2);
            EXPECT_EQ(storedNewest(*first, c.filler.mode), kFull);
        }
        EXPECT_LE(server.budget.held(), server.budget.bound());
        EXPECT_EQ(server.budget.held(), server.countedByCollectors());
        EXPECT_EQ(server.window.drops, 1) << "said once";
    }
}

TEST(SampleBound, ARingThatMayNotGrowShiftsWithinItsStorageAndKeepsTheNewestSamples) {
    // Room for six slots of a live ring and no more.
    Server server(400);
    const auto live = [&](int count, int newest) {
        ASSERT_TRUE(server.driver.reply(reply("items", 0, itemSamples("a", count, newest))));
    };
    const auto identifiers = [&] {
        std::vector<double> held;
        const auto item = server.item("items", "a");
        for (int slot = 0; slot < item->storedSlots(); ++slot)
            held.push_back(item->sampleAtIndex(slot, 0).sampleID);
        return held;
    };
    live(6, 6);
    ASSERT_EQ(identifiers(), (std::vector<double>{6, 5, 4, 3, 2, 1}));
    ASSERT_EQ(server.window.drops, 0);
    live(3, 9);
    EXPECT_EQ(identifiers(), (std::vector<double>{9, 8, 7, 6, 5, 4})) << "the oldest make way";
    live(8, 17);
    EXPECT_EQ(identifiers(), (std::vector<double>{17, 16, 15, 14, 13, 12}))
        << "a batch longer than the storage";
    EXPECT_EQ(server.window.drops, 1);
    EXPECT_LE(server.budget.held(), server.budget.bound());
}

// Samples of a collector of its own, one per identifier up to `newest`, each value the identifier.
std::string collectorSamples(int count, int newest = kNewest) {
    std::string xml;
    xml.reserve(size_t(count) * 24);
    for (int id = newest - count + 1; id <= newest; ++id) {
        const std::string text = std::to_string(id);
        xml.append("<s id=\"").append(text).append("\" u=\"").append(text).append("\"/>");
    }
    return xml;
}

std::string collectorReply(const std::string& type, int mode, int count) {
    return "<ovk type=\"104\"><stat type=\"" + type + "\" interval=\"" + std::to_string(mode) +
           "\" samples=\"" + std::to_string(count) + "\" id=\"" + std::to_string(kNewest) + "\">" +
           collectorSamples(count) + "</stat></ovk>";
}

std::string requestOf(StatCollector& collector) {
    QByteArray bytes;
    collector.writeRequest(bytes, {3, true});
    return bytes.toStdString();
}

TEST(SampleBound, ARingLetGoReadsAsEmptyWithItsPeaksAndIsAskedForAgain) {
    // Room for one full ring and a little: the shown live ring that comes next needs the other's room.
    Server server(40000);
    auto ringCollector = std::make_shared<RingCollector>();
    RingCollector& ring = *ringCollector;
    server.add(ringCollector);
    ASSERT_TRUE(server.driver.reply(collectorReply("ring", 2, kFull)));
    ASSERT_EQ(ring.sampleAtIndex(kFull - 1, 2).sampleID, kNewest - kFull + 1);
    ASSERT_EQ(ring.samplePeak(2, 0), kNewest);
    ASSERT_EQ(server.window.drops, 0);

    fillRing(server, shownLive, "live");
    EXPECT_EQ(storedNewest(*server.item("items", "live"), 0), kFull);
    EXPECT_EQ(ring.sampleAtIndex(0, 2).sampleID, 0);
    EXPECT_EQ(ring.sampleWithIdentifier(kNewest, 2).empty, 1);
    EXPECT_EQ(ring.samplePeak(2, 0), 0) << "peaks follow";
    EXPECT_EQ(ring.idForInterval(2), kNewest) << "what the agent announced stays";
    ring.selected = true;
    EXPECT_EQ(requestOf(ring), "<stat samples=\"0|0|0|0|0|0|0|0\" type=\"ring\" session=\"0\"/>");
    ASSERT_TRUE(server.driver.reply(collectorReply("ring", 2, 3)));
    EXPECT_EQ(ring.sampleAtIndex(0, 2).sampleID, kNewest) << "room comes back as the agent sends again";

    // An item's history ring goes whole: it reads as not loaded and is made again by the next samples.
    Server items(30000);
    fillRing(items, hiddenHistory, "old");
    const auto old = items.item("items", "old");
    fillRing(items, shownLive, "live");
    EXPECT_FALSE(old->sampleIndex(3).valuesLoaded);
    EXPECT_EQ(old->lowestSampleForStorageType(3), 0);
    EXPECT_EQ(old->sampleWithIdentifier(kNewest, 3).empty, 1);
    const auto [low, high] = old->heldIdentifierRange(3);
    EXPECT_GT(low, high) << "nothing held";
    old->selected = true;
    EXPECT_NE(requestOf(items.collector("items")).find("samples=\"0|0|0|0|0|0|0|0\" keys=\"old\""),
              std::string::npos);
    old->selected = false;
    const auto loadedCount = [&] {
        return std::count(items.driver.delegate.calls.begin(), items.driver.delegate.calls.end(),
                          "loaded:items:old");
    };
    ASSERT_EQ(loadedCount(), 1);
    ASSERT_TRUE(items.driver.reply(reply("items", 3, itemSamples("old", 2))));
    EXPECT_EQ(storedNewest(*old, 3), 2);
    EXPECT_EQ(loadedCount(), 2) << "the panels hear of the ring again";
}

TEST(SampleBound, WhatTheBudgetHoldsFollowsItemsAndCollectorsAndADropIsSaidOncePerConnection) {
    Server server(1 << 20);
    for (const char* type : {"items", "hidden"}) {
        for (int mode : {0, 3}) {
            std::string items;
            for (const char* key : {"a", "b", "c"})
                items += itemSamples(key, 100);
            ASSERT_TRUE(server.driver.reply(reply(type, mode, items)));
        }
    }
    const qint64 full = server.budget.held();
    EXPECT_GT(full, 6 * 2 * 100 * 40);
    EXPECT_EQ(full, server.countedByCollectors());

    // A live reply that leaves items out drops them, and what they held, even one that a panel still holds
    // (and lets go only after its collector is gone).
    const auto dropped = server.item("items", "b");
    ASSERT_TRUE(server.driver.reply(reply("items", 0, itemSamples("a", 1, kNewest + 1), false)));
    EXPECT_FALSE(server.item("items", "b"));
    EXPECT_FALSE(server.item("items", "c"));
    EXPECT_LT(server.budget.held(), full);
    EXPECT_EQ(server.budget.held(), server.countedByCollectors());

    // A collector that leaves the budget, or goes, takes what it holds along.
    const qint64 hidden = server.collector("hidden").heldSampleBytes();
    server.collector("hidden").setSampleBudget(nullptr);
    EXPECT_EQ(server.budget.held(), server.collector("items").heldSampleBytes());
    EXPECT_EQ(server.collector("hidden").heldSampleBytes(), hidden);
    const auto kept = server.item("items", "a");
    server.driver.collectors.erase("items");
    EXPECT_EQ(server.budget.held(), 0);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->storedSlots(), 2 * 100 + 1)
        << "an item held elsewhere keeps its samples, counted nowhere";
    EXPECT_EQ(dropped->storedSlots(), 2 * 100);

    // The next connection's collectors may say it again, once.
    Server tight(2000);
    for (int round = 0; round < 2; ++round) {
        for (int reply = 0; reply < 3; ++reply)
            fillRing(tight, shownLive, "k" + std::to_string(reply));
        EXPECT_EQ(tight.window.drops, round + 1);
        EXPECT_LE(tight.budget.held(), tight.budget.bound());
        for (auto& [type, collector] : tight.driver.collectors)
            collector->setSampleBudget(nullptr);
        for (const char* type : {"items", "hidden"})
            tight.add(std::make_shared<ItemCollector>(type));
    }
}

TEST(SampleBound, AComputersWholeHistoryFitsWithRoomToSpare) {
    // Processors, memory and load, whose figures are one set of rings however many processors there are,
    // and the computer's items; every one of the eight modes full.
    const char* const figures[] = {"cpu", "memory", "load"};
    const std::pair<const char*, int> items[] = {
        {"network", 50}, {"disks", 30}, {"diskactivity", 30}, {"sensors", 100}};
    Window window;
    SampleBudget budget(window);
    ReplyDriver driver;
    QStringList types;
    for (const char* type : figures)
        types.append(type);
    for (const auto& [type, count] : items)
        types.append(type);
    for (const QString& type : types) {
        const CollectorClass* made = CollectorRegistry::standard().classForStatType(type);
        ASSERT_TRUE(made) << type.toStdString();
        auto collector = made->create();
        collector->session = 0;
        collector->setSampleBudget(&budget);
        driver.collectors[type.toStdString()] = collector;
    }
    for (int mode = 0; mode < StorageModes::kCount; ++mode) {
        for (const char* type : figures)
            ASSERT_TRUE(driver.reply(collectorReply(type, mode, kFull)));
        for (const auto& [type, count] : items) {
            std::string inside;
            for (int key = 0; key < count; ++key)
                inside.append(itemSamples(type + std::to_string(key), kFull));
            ASSERT_TRUE(driver.reply(reply(type, mode, inside)));
        }
    }

    EXPECT_EQ(window.drops, 0);
    for (const char* type : figures) {
        for (int mode = 0; mode < StorageModes::kCount; ++mode)
            EXPECT_EQ(driver.collectors.at(type)->sampleAtIndex(kFull - 1, mode).sampleID,
                      kNewest - kFull + 1);
    }
    for (const auto& [type, count] : items) {
        const StatCollector& collector = *driver.collectors.at(type);
        ASSERT_EQ(collector.items().size(), size_t(count)) << type;
        for (const auto& item : collector.items())
            ASSERT_EQ(item->storedSlots(), StorageModes::kCount * kFull) << type;
    }
    EXPECT_LE(budget.held(), budget.bound() / 2);
}

} // namespace
