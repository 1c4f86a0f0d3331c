#include "platform/CloudFolderIndex.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>
#include <map>

namespace {

CloudIndexEntry entryOf(const QString& identity, double time, bool deleted) {
    CloudIndexEntry entry;
    entry.summary = {"Server", identity, time, deleted};
    return entry;
}

// The records of each thing as a plain map of all entries says.
std::map<QString, QStringList> thingsOf(const std::map<QString, CloudIndexEntry>& entries) {
    std::map<QString, QStringList> things;
    for (const auto& [name, entry] : entries)
        things[entry.summary.identity].append(name);
    return things;
}

QStringList sorted(QStringList names) {
    names.sort();
    return names;
}

// Records come, change what they are about, and go in any order, many of one thing as a hostile folder may
// have them: the index always finds the records of each thing, its newest, and the newest of the living.
TEST(CloudFolderIndex, FindsTheRecordsOfEachThingHoweverTheyComeAndGo) {
    CloudFolderIndex index;
    std::map<QString, CloudIndexEntry> model;
    QRandomGenerator random(7);
    const QStringList identities{"A", "B", "C", ""};
    for (int step = 0; step < 4000; ++step) {
        const QString name = QStringLiteral("R%1").arg(random.bounded(300));
        if (random.bounded(3) == 0) {
            index.remove(name);
            model.erase(name);
        } else {
            const CloudIndexEntry entry = entryOf(identities[random.bounded(identities.size())],
                                                  random.bounded(50), random.bounded(4) == 0);
            index.insert(name, entry);
            model[name] = entry;
        }
    }
    qsizetype living = 0;
    for (const auto& [identity, names] : thingsOf(model)) {
        SCOPED_TRACE(identity.toStdString());
        EXPECT_EQ(sorted(index.recordsOf("Server", identity)), sorted(names));
        QString newest = names.first();
        for (const QString& name : names) {
            if (CloudRecordSummary::isNewer(model[name].summary, name, model[newest].summary, newest))
                newest = name;
        }
        EXPECT_EQ(index.newestOf("Server", identity), newest);
        living += model[newest].summary.deleted ? 0 : 1;
    }
    EXPECT_TRUE(index.recordsOf("Note", "A").isEmpty());
    qsizetype beyond = 0;
    EXPECT_EQ(index.newestLiving("Server", 2, &beyond).size() + beyond, living);
}

} // namespace
