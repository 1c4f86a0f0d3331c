/*
 * Checks the comparators that put sensors, disk volumes and processes in order. The sensor and
 * volume tests fill a collector with shuffled rows, call its sort() and compare the resulting keys
 * with a fixed list, while the process test compares pairs directly through member pointers. Each
 * test then hands its items to expectStrictWeakOrder, which tries the comparator on every pair and
 * triple. A comparator can produce the listed order and still contradict itself on some other
 * combination, and this second step is there to find that.
 */
#include "collectors/DisksStatCollector.h"
#include "collectors/ProcessStatCollector.h"
#include "collectors/SensorsStatCollector.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Only the sign of a comparison counts in these tests, so results are reduced to -1, 0 or 1: for
// -7 this is 0 - 1 = -1. The reduction also keeps the negation in the antisymmetry check from
// overflowing, as negating the smallest int would.
int sign(int value) {
    return (value > 0) - (value < 0);
}

// Irreflexive, antisymmetric, and both "before" and "equivalent" transitive over every triple.
template <typename Item, typename Compare>
void expectStrictWeakOrder(const std::vector<std::shared_ptr<Item>>& items, Compare compare) {
    // The three nested loops cost the cube of the item count: the nine volumes below make 729
    // triples. Lists passed in should stay small.
    for (const auto& a : items) {
        // An item compared with itself has to give exactly 0. std::sort and its relatives may
        // misbehave when an element counts as being before itself.
        EXPECT_EQ(compare(*a, *a), 0) << a->key.toStdString();
        for (const auto& b : items) {
            EXPECT_EQ(sign(compare(*a, *b)), -sign(compare(*b, *a)))
                << a->key.toStdString() << " " << b->key.toStdString();
            for (const auto& c : items) {
                const int ab = sign(compare(*a, *b));
                const int bc = sign(compare(*b, *c));
                // Two equal steps have to carry over: -1 and -1 give -1, 0 and 0 give 0. A mixed
                // pair such as -1 and 0 needs no check of its own, because a wrong result there
                // would break this rule or antisymmetry for the same items in another order.
                if (ab == bc) {
                    EXPECT_EQ(sign(compare(*a, *c)), ab)
                        << a->key.toStdString() << " " << b->key.toStdString() << " " << c->key.toStdString();
                }
            }
        }
    }
}

// Reads the items in the order the collector holds them now, so the result shows the sorted order
// only after sort() has run.
QStringList keys(const StatCollector& collector) {
    QStringList keys;
    for (const auto& item : collector.items())
        keys.append(item->key);
    return keys;
}

// Sensors go by ascending type first and by name within a type. Type 0 therefore leads although it
// has no name, and Ambient comes before CPU Die and GPU, all of type 1.
TEST(Comparators, SensorsByTypeThenNameWithoutCase) {
    struct Row {
        const char* key;
        qint64 type;
        const char* name;
    };
    // The names "CPU Die" and "cpu die" differ only in case, as do "Fan" and "fan". They compare
    // as equal, so cpu stays before CPU and fan before fan2, as they were added. An unstable sort
    // could swap them.
    const Row rows[] = {
        {"fan", 2, "Fan"},     {"cpu", 1, "CPU Die"}, {"CPU", 1, "cpu die"}, {"gpu", 1, "GPU"},
        {"amb", 1, "Ambient"}, {"none", 0, nullptr},  {"vol", 3, "Voltage"}, {"fan2", 2, "fan"},
    };
    SensorsStatCollector collector;
    for (const Row& row : rows) {
        // The collector makes the item and returns it as the base type. The cast is unchecked and
        // relies on this collector making sensor items.
        auto sensor = std::static_pointer_cast<SensorStatCollectorItem>(collector.newItemWithKey(row.key));
        sensor->type = row.type;
        // The row without a name stores a null QString, so the comparator also meets a sensor
        // whose name was not set.
        sensor->name = row.name ? QString(row.name) : QString();
    }
    collector.sort();
    // Equal sensors keep their order.
    EXPECT_EQ(keys(collector), QStringList({"none", "amb", "cpu", "CPU", "gpu", "fan", "fan2", "vol"}));

    std::vector<std::shared_ptr<SensorStatCollectorItem>> sensors;
    for (const auto& item : collector.items())
        sensors.push_back(std::static_pointer_cast<SensorStatCollectorItem>(item));
    expectStrictWeakOrder(sensors, [](const auto& a, const auto& b) { return a.sort(b); });
}

// Volumes mounted at "/" come first whatever their type: root-1 has type 5 and still precedes
// everything of type 0. The rest go by type, with a different second criterion inside each type.
TEST(Comparators, VolumesBootFirstThenByType) {
    struct Row {
        const char* key;
        const char* path;
        qint64 type;
        const char* name;
        qint64 unit;
        qint64 partition;
    };
    // Type 0 goes by unit and then partition, not by name: disk-1-3 is called "A" yet follows
    // disk-1-1, called "M", and disk-2-1 comes after both because its unit is 2. Type 2 goes by
    // name, so Archive precedes backup. The two root volumes also come out in name order, Alpha
    // before zeta, against the order of their types.
    const Row rows[] = {
        {"net-b", "/Volumes/b", 2, "backup", 0, 0}, {"disk-2-1", nullptr, 0, "Z", 2, 1},
        {"root-2", "/", 2, "zeta", 0, 0},           {"net-a", "/Volumes/a", 2, "Archive", 0, 0},
        {"disk-1-3", nullptr, 0, "A", 1, 3},        {"root-1", "/", 5, "Alpha", 0, 0},
        {"img", nullptr, 3, "image", 0, 0},         {"disk-1-1", nullptr, 0, "M", 1, 1},
        {"disk-1-1b", nullptr, 0, "N", 1, 1},
    };
    DisksStatCollector collector;
    for (const Row& row : rows) {
        auto volume = std::static_pointer_cast<DiskStatCollectorItem>(collector.newItemWithKey(row.key));
        volume->path = row.path ? QString(row.path) : QString();
        volume->type = row.type;
        volume->name = row.name;
        volume->unitID = row.unit;
        volume->partitionID = row.partition;
    }
    collector.sort();
    EXPECT_EQ(keys(collector), QStringList({"root-1", "root-2", "disk-1-1", "disk-1-1b", "disk-1-3",
                                            "disk-2-1", "net-a", "net-b", "img"}));

    std::vector<std::shared_ptr<DiskStatCollectorItem>> volumes;
    for (const auto& item : collector.items())
        volumes.push_back(std::static_pointer_cast<DiskStatCollectorItem>(item));
    expectStrictWeakOrder(volumes, [](const auto& a, const auto& b) { return a.sort(b); });
}

// The larger figure goes first, so a comparator returns a negative number when its own item has
// more. The disk and network comparators look at the time only when both figures are 0, and then
// the larger time goes first.
TEST(Comparators, ProcessesLargestFigureFirst) {
    using Compare = int (ProcessStatCollectorItem::*)(const ProcessStatCollectorItem&) const;
    using Figure = double ProcessStatCollectorItem::*;
    // Pointers to members let one table of cases run against all six comparators. Each row has to
    // pair a comparator with the figure it reads, or the test would set one field and compare
    // another.
    struct Comparator {
        const char* name;
        Compare compare;
        Figure figure;
        // null for the comparators without a time fallback
        Figure time;
    };
    const Comparator comparators[] = {
        {"cpu", &ProcessStatCollectorItem::sortCPU, &ProcessStatCollectorItem::cpu, nullptr},
        {"memory", &ProcessStatCollectorItem::sortMemory, &ProcessStatCollectorItem::memory, nullptr},
        {"disk read", &ProcessStatCollectorItem::sortDiskRead, &ProcessStatCollectorItem::diskRead,
         &ProcessStatCollectorItem::diskReadTime},
        {"disk write", &ProcessStatCollectorItem::sortDiskWrite, &ProcessStatCollectorItem::diskWrite,
         &ProcessStatCollectorItem::diskWriteTime},
        {"upload", &ProcessStatCollectorItem::sortNetworkUpload, &ProcessStatCollectorItem::networkUpload,
         &ProcessStatCollectorItem::networkUploadTime},
        {"download", &ProcessStatCollectorItem::sortNetworkDownload,
         &ProcessStatCollectorItem::networkDownload, &ProcessStatCollectorItem::networkDownloadTime},
    };
    struct Case {
        double figureA, timeA, figureB, timeB;
        // Sign of a compared with b; for the comparators without time fallback when it differs.
        int expected;
        int expectedWithoutTime;
    };
    // Two cases fix when the time counts. Figures 3 and 3 with times 1 and 9 stay equal, since the
    // tie is not at 0. Figures 0 and 0 with times 9 and 1 give -1 with the fallback and 0 without
    // it. A time does not outweigh a figure: 0 at time 9 still goes after 2 at time 1.
    const Case cases[] = {
        {5, 0, 1, 0, -1, -1}, {1, 0, 5, 0, 1, 1}, {3, 1, 3, 9, 0, 0}, {0, 9, 0, 1, -1, 0},
        {0, 1, 0, 9, 1, 0},   {0, 9, 2, 1, 1, 1}, {0, 4, 0, 4, 0, 0},
    };
    for (const Comparator& comparator : comparators) {
        // Collects both items of every case, 14 in all, so that the order check below also
        // compares items from different cases. It starts empty for each comparator, because the
        // items carry only that comparator's fields.
        std::vector<std::shared_ptr<ProcessStatCollectorItem>> all;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(comparator.name) + " " + std::to_string(c.figureA) + "@" +
                         std::to_string(c.timeA) + " vs " + std::to_string(c.figureB) + "@" +
                         std::to_string(c.timeB));
            auto a = std::make_shared<ProcessStatCollectorItem>();
            auto b = std::make_shared<ProcessStatCollectorItem>();
            (*a).*comparator.figure = c.figureA;
            (*b).*comparator.figure = c.figureB;
            // Applying a null member pointer is undefined behaviour, so the CPU and memory rows
            // have to skip the times.
            if (comparator.time) {
                (*a).*comparator.time = c.timeA;
                (*b).*comparator.time = c.timeB;
            }
            EXPECT_EQ(sign(((*a).*comparator.compare)(*b)),
                      comparator.time ? c.expected : c.expectedWithoutTime);
            // The keys identify items in failure messages. They come from the growing size, so
            // case 0 gets "0" and "1" and case 1 gets "2" and "3".
            a->key = QString::number(all.size());
            all.push_back(a);
            b->key = QString::number(all.size());
            all.push_back(b);
        }
        expectStrictWeakOrder(all, [&](const auto& a, const auto& b) { return (a.*comparator.compare)(b); });
    }
}

} // namespace
