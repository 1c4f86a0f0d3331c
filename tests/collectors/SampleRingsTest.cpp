#include "TestCollectors.h"

#include <gtest/gtest.h>

namespace {

// Writes identifiers into slots directly, through a batch of the given size.
void writeBatch(StatCollector& collector, qint64 mode, const std::vector<double>& ids,
                double firstValue = 1) {
    collector.pushSamplesAtIndex(mode, qint64(ids.size()));
    for (size_t c = 0; c < ids.size(); ++c) {
        const std::string id = std::to_string(qint64(ids[c]));
        const std::string value = std::to_string(firstValue + double(c));
        OwnedXmlAttributes sample{{"id", id}, {"u", value}, {"t", id}};
        collector.xmlAddSample(sample, mode, qint64(ids.size() - 1 - c));
    }
}

TEST(SampleRings, ANewCollectorHoldsEightClearedRings) {
    RingCollector collector;
    for (qint64 mode = 0; mode < StorageModes::kCount; ++mode) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(collector.idForInterval(mode), 1.0);
        const SampleIndexConfig ring = collector.sampleIndex(mode);
        EXPECT_TRUE(ring.valuesLoaded);
        EXPECT_EQ(ring.interval, double(StorageModes::kSecondsPerSlot[mode]));
        EXPECT_EQ(ring.historyIndex, StorageModes::kHistoryIndex[mode]);
        for (qint64 slot : {0, 300, 601}) {
            const StatSample sample = collector.sampleAtIndex(slot, mode);
            EXPECT_EQ(sample.empty, 1);
            EXPECT_EQ(sample.sampleID, 0);
        }
        const StatSample missing = collector.sampleWithIdentifier(7, mode);
        EXPECT_EQ(missing.sampleID, 7);
        EXPECT_EQ(missing.empty, 1);
        EXPECT_EQ(missing.value(0), 0);
    }
}

TEST(SampleRings, ANewItemLoadsOnlyTheLiveRing) {
    ItemCollector collector;
    auto item = collector.newItemWithKey("en0");
    EXPECT_TRUE(item->sampleIndex(0).valuesLoaded);
    const StatSample sample = item->sampleAtIndex(0, 3);
    EXPECT_EQ(sample.sampleID, 0);
    EXPECT_EQ(sample.empty, 1);
    EXPECT_FALSE(item->sampleIndex(3).valuesLoaded);
    EXPECT_EQ(item->sampleWithIdentifier(5, 3).sampleID, 5);
    EXPECT_FALSE(item->sampleIndex(3).valuesLoaded);
    EXPECT_EQ(item->lowestSampleForStorageType(3), 0);
}

TEST(SampleRings, ShiftMovesSlotsTowardsTheOldEnd) {
    struct Case {
        qint64 n;
        int from;
        int to;
        bool moves;
    };
    const Case cases[] = {{1, 0, 1, true}, {1, 600, 601, true}, {601, 0, 601, true}, {602, 0, 601, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        RingCollector collector;
        std::vector<double> ids;
        for (int i = 1; i <= 602; ++i)
            ids.push_back(i);
        // 602 samples in one batch: no shift, ids 1..602 land in slots 601..0.
        writeBatch(collector, 0, ids);
        const double before = collector.sampleAtIndex(c.from, 0).sampleID;
        const double destination = collector.sampleAtIndex(c.to, 0).sampleID;
        collector.pushSamplesAtIndex(0, c.n);
        EXPECT_EQ(collector.sampleAtIndex(c.to, 0).sampleID, c.moves ? before : destination);
        EXPECT_EQ(collector.sampleAtIndex(0, 0).sampleID, 602) << "slot 0 keeps what it held";
    }
}

// Successive shifts of every size against a plain model of the ring: slot j takes slot j-n for j >= n,
// slots below n keep what they held, whatever the shifts before moved.
TEST(SampleRings, SuccessiveShiftsMatchAPlainShiftOfEverySlot) {
    struct Slot {
        double id;
        double time;
        int32_t empty;
        double value;
    };
    constexpr int ringSlots = StorageModes::kRingSlots;
    constexpr int valueCount = 3;
    SampleRing ring;
    ring.load(0, valueCount);
    std::vector<Slot> model(ringSlots);
    for (int i = 0; i < ringSlots; ++i) {
        model[i] = {double(1000 - i), double(5000 - i), i % 2, double(i) * 1.5};
        ring.header(i) = {model[i].id, model[i].time, model[i].empty, 0};
        for (int v = 0; v < valueCount; ++v)
            ring.values(i)[v] = model[i].value + v;
    }
    for (int n : {1, 2, 7, 300, 301, 302, 450, 601, 1, 299, 602, 0, -3, 5}) {
        SCOPED_TRACE(n);
        ring.push(n);
        if (n > 0 && n < ringSlots) {
            for (int j = ringSlots - 1; j >= n; --j)
                model[j] = model[j - n];
        }
        // A fresh sample in slot 0 after each shift, as a batch writes it.
        model[0] = {model[0].id + 0.5, -double(n), 0, double(n) * 10};
        ring.header(0) = {model[0].id, model[0].time, 0, 0};
        for (int v = 0; v < valueCount; ++v)
            ring.values(0)[v] = model[0].value + v;
        for (int i = 0; i < ringSlots; ++i) {
            const StatSample sample = ring.slot(i);
            ASSERT_EQ(sample.sampleID, model[i].id) << "slot " << i;
            ASSERT_EQ(sample.time, model[i].time) << "slot " << i;
            ASSERT_EQ(sample.empty, model[i].empty) << "slot " << i;
            for (int v = 0; v < valueCount; ++v)
                ASSERT_EQ(sample.value(v), model[i].value + v) << "slot " << i;
        }
        EXPECT_EQ(ring.findSlot(model[0].id), 0);
        EXPECT_EQ(ring.slotID(ringSlots - 1), model[ringSlots - 1].id);
    }
}

TEST(SampleRings, ABatchMustBeNewerThanTheNewestSample) {
    RingCollector collector;
    writeBatch(collector, 0, {9, 10, 11});
    writeBatch(collector, 0, {10, 11, 12}, 100);
    EXPECT_EQ(collector.sampleAtIndex(0, 0).sampleID, 12);
    EXPECT_EQ(collector.sampleAtIndex(0, 0).value(0), 102);
    // The dropped 10 and 11 leave the copies that the shift put in their slots.
    EXPECT_EQ(collector.sampleAtIndex(1, 0).sampleID, 10);
    EXPECT_EQ(collector.sampleAtIndex(2, 0).sampleID, 9);
    EXPECT_EQ(collector.sampleAtIndex(3, 0).sampleID, 11);
    EXPECT_EQ(collector.sampleWithIdentifier(11, 0).value(0), 3);
}

TEST(SampleRings, PeaksAreAtLeastZeroAndFollowTheRing) {
    RingCollector collector;
    collector.pushSamplesAtIndex(2, 1);
    collector.xmlAddSample(OwnedXmlAttributes{{"id", "5"}, {"u", "-4"}, {"s", "-1"}}, 2, 0);
    EXPECT_EQ(collector.samplePeak(2, 0), 0);
    EXPECT_EQ(collector.samplePeak(2, 1), 0);

    writeBatch(collector, 2, {6, 7}, 40);
    EXPECT_EQ(collector.samplePeak(2, 0), 41);
    EXPECT_EQ(collector.samplePeak(2, 2), 0);
    EXPECT_EQ(collector.samplePeak(1, 0), 0);
    // Clearing does not touch peaks until the next sample reaches the ring.
    collector.clearStorageForType(2);
    EXPECT_EQ(collector.samplePeak(2, 0), 41);
    collector.xmlAddSample(OwnedXmlAttributes{{"id", "1"}, {"u", "3"}}, 2, 0);
    EXPECT_EQ(collector.samplePeak(2, 0), 3);
}

TEST(SampleRings, ClearingKeepsTheRingRecordAndCollectorTimes) {
    RingCollector collector;
    collector.setIDForInterval(77, 0);
    writeBatch(collector, 0, {5});
    ASSERT_EQ(collector.sampleAtIndex(0, 0).time, 5);
    collector.clearStorageForType(0);
    EXPECT_EQ(collector.idForInterval(0), 77);
    EXPECT_EQ(collector.sampleAtIndex(0, 0).time, 5);
    EXPECT_EQ(collector.sampleAtIndex(0, 0).sampleID, 0);
    EXPECT_EQ(collector.sampleAtIndex(0, 0).empty, 1);
    EXPECT_EQ(collector.sampleAtIndex(0, 0).value(0), 0);

    ItemCollector items;
    auto item = items.newItemWithKey("disk0");
    item->xmlAddSample(OwnedXmlAttributes{{"id", "9"}, {"d", "3"}, {"time", "1000"}}, 0, 0);
    EXPECT_EQ(item->idForInterval(0), 9);
    items.clearAllStorages();
    EXPECT_EQ(item->sampleAtIndex(0, 0).time, 0);
    EXPECT_EQ(item->sampleAtIndex(0, 0).value(0), 0);
    EXPECT_EQ(item->idForInterval(0), 9);
}

TEST(SampleRings, ModesAndSlotsOutsideTheRingsAreHarmless) {
    RingCollector collector;
    for (qint64 mode : {-1LL, 8LL, 1LL << 40}) {
        collector.setIDForInterval(3, mode);
        collector.setUpdatedForInterval(true, mode);
        collector.pushSamplesAtIndex(mode, 2);
        collector.clearStorageForType(mode);
        collector.xmlAddSample(OwnedXmlAttributes{{"id", "3"}}, mode, 0);
        EXPECT_EQ(collector.idForInterval(mode), 0);
        EXPECT_FALSE(collector.updatedForInterval(mode));
        EXPECT_FALSE(collector.sampleIndex(mode).valuesLoaded);
        EXPECT_EQ(collector.sampleAtIndex(0, mode).empty, 1);
    }
    for (qint64 slot : {-1LL, 602LL}) {
        collector.xmlAddSample(OwnedXmlAttributes{{"id", "3"}}, 0, slot);
        EXPECT_EQ(collector.sampleAtIndex(slot, 0).empty, 1);
    }
    EXPECT_EQ(collector.sampleAtIndex(0, 0).sampleID, 0);
}

} // namespace
