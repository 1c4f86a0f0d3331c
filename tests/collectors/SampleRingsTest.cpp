/*
 * Checks a collector's sample rings from two sides: through the collector's own calls, with
 * samples written as XML attributes, and on a bare SampleRing beside a simple model. A batch first
 * shifts the ring to open its lowest slots and then writes its samples there, oldest first, so
 * slot 0 ends up newest. A shift copies rather than clears, so a sample that is turned away leaves
 * an older one showing in its slot. The model tests repeat this cycle with the same input on both
 * sides and then compare slots and identifier lookups.
 */
#include "TestCollectors.h"

#include <gtest/gtest.h>
#include <random>

namespace {

// Writes identifiers into slots directly, through a batch of the given size.
void writeBatch(StatCollector& collector, qint64 mode, const std::vector<double>& ids,
                double firstValue = 1) {
    // The shift has to come first, as it moves what the ring holds out of the slots about to be
    // written. For ids {9, 10, 11} the ring moves by 3, then 9 goes to slot 2, 10 to slot 1 and 11
    // to slot 0.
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
        // A lookup that finds nothing still answers with the identifier asked for, so a caller has
        // to look at empty, not at sampleID, to tell a miss.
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
    // Reading a ring that is not loaded gives an empty sample and leaves it unloaded, by slot as
    // well as by identifier.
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
    // With ids running from 602 in slot 0 to 1 in slot 601, a shift by 1 puts 602 in slot 1 and 2
    // in slot 601, and a shift by 601 carries slot 0 straight to slot 601. A shift by 602 has no
    // source slot left inside the ring, so slot 601 keeps 1.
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
    // The list mixes shifts below, at and above half the ring with 602, 0 and -3, which must leave
    // the slots alone.
    for (int n : {1, 2, 7, 300, 301, 302, 450, 601, 1, 299, 602, 0, -3, 5}) {
        SCOPED_TRACE(n);
        ring.push(n);
        // The copy runs from the old end down, so a slot is read before it is overwritten; running
        // upwards with n = 1 would spread slot 0 over the whole ring.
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
        // Right after a real shift, slots 0 and n hold the same identifier. Adding 0.5 makes the
        // one in slot 0 new and the highest, so the lookup has one right answer.
        EXPECT_EQ(ring.findSlot(model[0].id), 0);
        EXPECT_EQ(ring.slotID(ringSlots - 1), model[ringSlots - 1].id);
    }
}

TEST(SampleRings, ABatchMustBeNewerThanTheNewestSample) {
    RingCollector collector;
    writeBatch(collector, 0, {9, 10, 11});
    // The shift by 3 copies 11, 10, 9 to slots 3 to 5 and leaves them in slots 0 to 2 as well. Of
    // the new samples, 10 and 11 are not above the newest, 11, and are dropped; 12 goes to slot 0
    // with value 100 + 2.
    writeBatch(collector, 0, {10, 11, 12}, 100);
    EXPECT_EQ(collector.sampleAtIndex(0, 0).sampleID, 12);
    EXPECT_EQ(collector.sampleAtIndex(0, 0).value(0), 102);
    // The dropped 10 and 11 leave the copies that the shift put in their slots.
    EXPECT_EQ(collector.sampleAtIndex(1, 0).sampleID, 10);
    EXPECT_EQ(collector.sampleAtIndex(2, 0).sampleID, 9);
    EXPECT_EQ(collector.sampleAtIndex(3, 0).sampleID, 11);
    // Had the resent 11 been stored, this value would be 101.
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
    // Identifier 1 is accepted although 7 came before it, because clearing took the old
    // identifiers out of the ring. The peak then follows what the ring holds now, which gives 3
    // and not 41.
    collector.xmlAddSample(OwnedXmlAttributes{{"id", "1"}, {"u", "3"}}, 2, 0);
    EXPECT_EQ(collector.samplePeak(2, 0), 3);
}

TEST(SampleRings, ClearingKeepsTheRingRecordAndCollectorTimes) {
    RingCollector collector;
    // The recorded identifier 77 does not hold back sample 5: the time read back below shows that
    // it was stored. The record also stays at 77 when a lower identifier arrives.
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
    // Clearing an item goes further than clearing a collector: it zeroes the time too, which the
    // collector's slot above kept at 5. The identifier recorded for the interval survives in both.
    items.clearAllStorages();
    EXPECT_EQ(item->sampleAtIndex(0, 0).time, 0);
    EXPECT_EQ(item->sampleAtIndex(0, 0).value(0), 0);
    EXPECT_EQ(item->idForInterval(0), 9);
}

TEST(SampleRings, ModesAndSlotsOutsideTheRingsAreHarmless) {
    RingCollector collector;
    // The low 32 bits of 1 << 40 are zero, so a mode cut down to 32 bits would reach ring 0, and
    // the last check of this test would find identifier 3 there.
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

namespace {

// A plain model of a ring: 602 slots, every one always there, found by a walk from slot 0.
struct PlainRing {
    struct Slot {
        double id = 0;
        double time = 0;
        int32_t empty = 1;
        double value = 0;
    };
    std::vector<Slot> cells = std::vector<Slot>(StorageModes::kRingSlots);

    void push(int n) {
        if (n <= 0 || n >= StorageModes::kRingSlots)
            return;
        for (int j = StorageModes::kRingSlots - 1; j >= n; --j)
            cells[j] = cells[j - n];
    }
    // The first match wins, so of two slots with the same identifier the newer one is reported.
    int find(double id) const {
        for (int i = 0; i < StorageModes::kRingSlots; ++i) {
            if (cells[i].id == id)
                return i;
        }
        return -1;
    }
};

void expectSameRing(const SampleRing& ring, const PlainRing& model) {
    for (int i = 0; i < StorageModes::kRingSlots; ++i) {
        const StatSample sample = ring.slot(i);
        ASSERT_EQ(sample.sampleID, model.cells[i].id) << "slot " << i;
        ASSERT_EQ(sample.time, model.cells[i].time) << "slot " << i;
        ASSERT_EQ(sample.empty, model.cells[i].empty) << "slot " << i;
        ASSERT_EQ(sample.value(0), model.cells[i].value) << "slot " << i;
    }
}

} // namespace

// Rings that agents fill in every way: counted up by one, with gaps, with old samples resent (the same
// identifier twice), shuffled, negative. A ring stores only the newest slots that ever held anything, and
// finds a sample by its identifier without walking its slots, yet answers as a ring of 602 slots walked
// from slot 0 would; every identifier it finds lies in the range it says it stores.
TEST(SampleRings, GrowingRingsAnswerAsWholeRingsWhateverTheIdentifiers) {
    enum class Agent { Counting, Gaps, Resending, Shuffled, Negative };
    for (Agent agent : {Agent::Counting, Agent::Gaps, Agent::Resending, Agent::Shuffled, Agent::Negative}) {
        SCOPED_TRACE(int(agent));
        // The standard fixes the sequence of mt19937 for a given seed, so a failure comes back on
        // the next run. Taking a remainder instead of using a library distribution keeps the
        // numbers the same across standard libraries.
        std::mt19937 random(7 + int(agent));
        const auto below = [&](int n) { return int(random() % unsigned(n)); };
        SampleRing ring;
        ring.load(0, 1);
        PlainRing model;
        double newest = 1000;
        int highestWritten = -1;
        for (int step = 0; step < 400; ++step) {
            // Mostly small batches, now and then one that covers most of the ring.
            const int n = below(10) == 0 ? 1 + below(601) : 1 + below(4);
            ring.push(n);
            model.push(n);
            for (int c = 0; c < n; ++c) {
                const int slot = n - 1 - c;
                double id = ++newest;
                // From 1000, newest has already become 1001, and a gap adds 1 to 50 more, giving
                // 1002 to 1051.
                if (agent == Agent::Gaps && below(3) == 0)
                    id = newest += 1 + below(50);
                // With newest at 1001 this resends one of 996 to 1000, while the counter keeps its
                // step.
                if (agent == Agent::Resending && below(4) == 0)
                    id = newest - 1 - below(5);
                // Identifiers drawn from 1 to 700 repeat within the ring, so the lookup has to
                // pick the lowest of several matching slots.
                if (agent == Agent::Shuffled)
                    id = 1 + below(700);
                if (agent == Agent::Negative)
                    id = below(5) == 0 ? -1 - below(3) : id;
                ring.header(slot) = {id, double(step), 0, 0};
                ring.values(slot)[0] = id * 2;
                model.cells[slot] = {id, double(step), 0, id * 2};
                highestWritten = std::max(highestWritten, slot);
            }
            if (step % 97 == 96) {
                ring.clear(SampleRing::ClearStyle::Collector);
                for (PlainRing::Slot& s : model.cells)
                    s = {0, s.time, 1, 0};
            }
            expectSameRing(ring, model);
            const auto [low, high] = ring.storedRange();
            // The first 20 lookups take identifiers that the model holds. The other 20 reach back
            // up to 699 from newest and may miss, and then both sides must answer -1.
            for (int k = 0; k < 40; ++k) {
                const double id =
                    k < 20 ? model.cells[below(StorageModes::kRingSlots)].id : newest - below(700);
                ASSERT_EQ(ring.findSlot(id), model.find(id)) << "identifier " << id << " at step " << step;
                // A graph reads a ring only within its stored range.
                if (id >= 1 && model.find(id) >= 0) {
                    // Cleared slots and negative identifiers are left out by id >= 1, so the
                    // stored range is not asked to cover them.
                    ASSERT_TRUE(low <= id && id <= high) << "identifier " << id << " at step " << step;
                }
            }
            // Identifier 0 marks slots without a sample, and the answer must be the first of them,
            // or -1 once samples fill the ring.
            ASSERT_EQ(ring.findSlot(0), model.find(0));
        }
        EXPECT_LE(ring.storedSlots(), StorageModes::kRingSlots);
    }
}

TEST(SampleRings, StorageFollowsTheSlotsWritten) {
    SampleRing ring;
    ring.load(0, 4);
    EXPECT_EQ(ring.storedSlots(), 0);
    ring.push(5);
    EXPECT_EQ(ring.storedSlots(), 0) << "shifting nothing stores nothing";
    ring.header(0) = {1, 1, 0, 0};
    EXPECT_EQ(ring.storedSlots(), 1);
    for (double id = 2; id <= 10; ++id) {
        ring.push(1);
        ring.header(0) = {id, id, 0, 0};
    }
    EXPECT_EQ(ring.storedSlots(), 10);
    // Identifiers 11 to 2010 go in and the last 602 remain: 2010 in slot 0 down to 1409 in slot
    // 601, while 1408 has fallen off the end.
    for (int i = 0; i < 2000; ++i) {
        ring.push(1);
        ring.header(0) = {11.0 + i, 0, 0, 0};
    }
    EXPECT_EQ(ring.storedSlots(), StorageModes::kRingSlots);
    EXPECT_EQ(ring.findSlot(11 + 1999), 0);
    EXPECT_EQ(ring.findSlot(11 + 1999 - 601), 601);
    EXPECT_EQ(ring.findSlot(11 + 1999 - 602), -1);
    ring.clear(SampleRing::ClearStyle::Item);
    EXPECT_EQ(ring.storedSlots(), 0) << "a cleared item ring holds nothing";
    EXPECT_EQ(ring.slot(0).empty, 1);
}
