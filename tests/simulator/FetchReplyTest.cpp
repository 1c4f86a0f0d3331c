/*
 * Checks which samples, items and scales the agent puts into its answer to a fetch. An
 * OfflineAgent answers without a socket and by a clock that the tests set, so the sample
 * identifiers can be foretold exactly. Each request names the newest sample the client holds, and
 * the tests compare the identifiers that come back with the range that should follow it.
 */
#include "AgentFixtures.h"
#include "simulator/StorageModes.h"

#include <gtest/gtest.h>

namespace {

// Identifiers keep the document's order, so comparing them with a range also finds gaps,
// duplicates and samples out of order.
QList<qint64> sampleIdentifiers(const XmlTree& parent) {
    QList<qint64> identifiers;
    for (const XmlTree& sample : parent.childrenNamed(QStringLiteral("s")))
        identifiers.append(qint64(sample.number(QStringLiteral("sample"))));
    return identifiers;
}

// Both ends are included, so range(now - 599, now) holds 600 identifiers.
QList<qint64> range(qint64 first, qint64 last) {
    QList<qint64> identifiers;
    for (qint64 id = first; id <= last; ++id)
        identifiers.append(id);
    return identifiers;
}

// An item without the attribute is listed as "(none)", which keeps it visible in the comparison
// and apart from an empty key.
QStringList itemKeys(const XmlTree& stat, const QString& keyAttribute = QStringLiteral("uuid")) {
    QStringList keys;
    for (const XmlTree& item : stat.childrenNamed(QStringLiteral("item")))
        keys.append(item.attributes.value(keyAttribute, QStringLiteral("(none)")));
    return keys;
}

// Live samples are numbered by the second they belong to, so the newest identifier is the agent's
// time cut to whole seconds.
const qint64 now = qint64(OfflineAgent::start);

} // namespace

TEST(FetchReply, FirstFetchAnswersEveryStatisticWithTheLiveScale) {
    OfflineAgent offline;
    const XmlTree body = OfflineAgent::bodyOf(offline.agent.reply(AgentRequests::firstFetch()));
    QStringList types;
    for (const XmlTree& stat : body.childrenNamed(QStringLiteral("stat"))) {
        types.append(stat[QStringLiteral("type")]);
        EXPECT_EQ(stat[QStringLiteral("interval")], QStringLiteral("0"))
            << stat[QStringLiteral("type")].toStdString();
        EXPECT_EQ(stat.number(QStringLiteral("session")), double(offline.agent.session()));
    }
    // The answer keeps the order of the request: statistics with samples of their own first, then
    // those made of items.
    EXPECT_EQ(types, (QStringList{"cpu", "uptime", "memory", "load", "serverinfo", "sensors", "disks",
                                  "diskactivity", "network", "smart", "diskinfo", "raid", "softraid",
                                  "corestorage", "processes"}));

    const XmlTree cpu = body.stats(QStringLiteral("cpu")).value(0);
    EXPECT_EQ(cpu.number(QStringLiteral("id")), now);
    EXPECT_EQ(cpu.number(QStringLiteral("samples")), 600);
    // A position of 0 means that the client holds nothing, so the whole live scale comes: 600
    // samples, the newest last.
    EXPECT_EQ(sampleIdentifiers(cpu), range(now - 599, now));
    EXPECT_EQ(cpu.childrenNamed(QStringLiteral("s")).last().number(QStringLiteral("time")), now);
    EXPECT_GT(cpu.number(QStringLiteral("tasks")), 0);

    const XmlTree network = body.stats(QStringLiteral("network")).value(0);
    // The first network item has no uuid and comes before the interfaces.
    EXPECT_EQ(itemKeys(network), (QStringList{"(none)", "en0", "en1"}));
    for (const XmlTree& item : network.childrenNamed(QStringLiteral("item")))
        EXPECT_EQ(sampleIdentifiers(item), range(now - 599, now));
    EXPECT_EQ(network.childrenNamed(QStringLiteral("item"))[1][QStringLiteral("ip")],
              QStringLiteral("192.168.1.20,fe80::1c2b:3aff:fe4d:5e6f"));

    EXPECT_TRUE(body.stats(QStringLiteral("processes")).value(0).children.isEmpty())
        << "processes are listed only for selection keys";
    EXPECT_EQ(body.stats(QStringLiteral("raid"))
                  .value(0)
                  .children.value(0)
                  .childrenNamed(QStringLiteral("a"))
                  .size(),
              2);
}

TEST(FetchReply, LaterFetchesCarryOnlyNewerSamples) {
    OfflineAgent offline;
    *offline.now += 2.5;
    // After 2.5 seconds there are two new whole samples. A client that holds now gets now + 1 and
    // now + 2; one that holds now - 1 gets three, starting with now.
    const XmlTree body = offline.fetch("<stat samples=\"" + QByteArray::number(now) +
                                       "\" type=\"cpu\" session=\"7\"/>"
                                       "<stat type=\"disks\" session=\"7\"><item samples=\"" +
                                       QByteArray::number(now - 1) + "\"/></stat>");
    EXPECT_EQ(sampleIdentifiers(body.stats(QStringLiteral("cpu")).value(0)), range(now + 1, now + 2));
    for (const XmlTree& volume :
         body.stats(QStringLiteral("disks")).value(0).childrenNamed(QStringLiteral("item")))
        EXPECT_EQ(sampleIdentifiers(volume), range(now, now + 2));

    // A client that holds what the agent has, more, or nonsense gets no samples, and no stale scale.
    for (const QByteArray& held :
         {QByteArray::number(now + 2), QByteArray("9e300"), QByteArray::number(now + 2) + "|9e300|-5"}) {
        const XmlTree cpu = offline.fetch("<stat samples=\"" + held + "\" type=\"cpu\"/>");
        // The live scale is answered even when it has nothing new, so one position gives one
        // element. Three positions give two, as one of the two history scales is left out.
        ASSERT_EQ(cpu.stats(QStringLiteral("cpu")).size(), held.contains('|') ? 2 : 1) << held.toStdString();
        EXPECT_TRUE(sampleIdentifiers(cpu.stats(QStringLiteral("cpu"), 0).value(0)).isEmpty())
            << held.toStdString();
    }
}

TEST(FetchReply, SelectedStatisticsGetEveryHistoryScale) {
    OfflineAgent offline;
    // The positions are parted by "|", one for each scale from the live one on. Here the client
    // holds live samples up to now - 10 and no history.
    const XmlTree body = offline.fetch("<stat samples=\"" + QByteArray::number(now - 10) +
                                       "|0|0|0|0|0|0|0\" type=\"load\" session=\"7\"/>");
    ASSERT_EQ(body.stats(QStringLiteral("load")).size(), 8);
    for (int mode = 0; mode < StorageModes::count; ++mode) {
        const XmlTree stat = body.stats(QStringLiteral("load"), mode).value(0);
        const qint64 newest = StorageModes::newestIdentifier(mode, OfflineAgent::start);
        EXPECT_EQ(stat.number(QStringLiteral("id")), newest);
        // The live scale continues with now - 9, ten samples in all. The history scales start from
        // nothing and come whole, 600 slots up to their newest.
        EXPECT_EQ(sampleIdentifiers(stat), mode == 0 ? range(now - 9, now) : range(newest - 599, newest));
        const XmlTree last = stat.childrenNamed(QStringLiteral("s")).last();
        // A history sample is numbered by its slot, so the number times the slot's length in
        // seconds gives its time.
        EXPECT_EQ(last.number(QStringLiteral("time")), newest * StorageModes::secondsPerSlot[mode]);
    }
    // A history scale that the client already holds is left out.
    const qint64 hourNewest = StorageModes::newestIdentifier(1, OfflineAgent::start);
    // The three positions mean: live up to date, the first history scale up to date, the second
    // empty. So the first is missing from the answer and the second is there.
    const XmlTree again = offline.fetch("<stat samples=\"" + QByteArray::number(now) + "|" +
                                        QByteArray::number(hourNewest) + "|0\" type=\"load\"/>");
    EXPECT_EQ(again.stats(QStringLiteral("load"), 1).size(), 0);
    EXPECT_EQ(again.stats(QStringLiteral("load"), 2).size(), 1);
}

TEST(FetchReply, ItemGroupsSayWhichItemsHoldWhat) {
    OfflineAgent offline;
    const QByteArray live = QByteArray::number(now - 3);
    const QByteArray all = live + "|0|0|0|0|0|0|0";
    // en0 selected with its history, "_all" up to date, the keyless group for everything else.
    const XmlTree body = offline.fetch("<stat type=\"network\" session=\"7\">"
                                       "<item samples=\"" +
                                       all +
                                       "\" keys=\"en0\"/>"
                                       "<item samples=\"" +
                                       QByteArray::number(now) +
                                       "\" keys=\"_all\"/>"
                                       "<item samples=\"" +
                                       live + "\"/></stat>");
    // Each item follows the group that names it: the keyless item that of "_all", en0 its own, and
    // en1, named nowhere, the group without keys. Held at now - 3, the last two get three samples
    // each; the first is up to date and gets none.
    const XmlTree liveStat = body.stats(QStringLiteral("network"), 0).value(0);
    EXPECT_EQ(itemKeys(liveStat), (QStringList{"(none)", "en0", "en1"})) << "the live scale lists every item";
    const QList<XmlTree> items = liveStat.childrenNamed(QStringLiteral("item"));
    EXPECT_TRUE(sampleIdentifiers(items[0]).isEmpty());
    EXPECT_EQ(sampleIdentifiers(items[1]), range(now - 2, now));
    EXPECT_EQ(sampleIdentifiers(items[2]), range(now - 2, now));
    EXPECT_FALSE(liveStat.attributes.contains(QStringLiteral("partial")));
    // The group of en0 was the one to ask for history, so the other items do not appear in those
    // scales.
    for (int mode = 1; mode < StorageModes::count; ++mode)
        EXPECT_EQ(itemKeys(body.stats(QStringLiteral("network"), mode).value(0)), QStringList{"en0"});

    // Hidden items are left out of a partial request; the reply says it is partial so that they stay.
    const XmlTree partial = offline.fetch("<stat type=\"network\" session=\"7\" partial=\"1\">"
                                          "<item samples=\"" +
                                          live + "\" keys=\"en1\"/></stat>");
    EXPECT_EQ(itemKeys(partial.stats(QStringLiteral("network")).value(0)), QStringList{"en1"});
    EXPECT_EQ(partial.stats(QStringLiteral("network")).value(0)[QStringLiteral("partial")],
              QStringLiteral("1"));
}

TEST(FetchReply, ProcessesAreListedForSelectionKeys) {
    OfflineAgent offline;
    // A group without keys selects no process; the statistic is answered, but empty.
    const XmlTree none = offline.fetch("<stat type=\"processes\"><item samples=\"0\"/></stat>");
    EXPECT_TRUE(none.stats(QStringLiteral("processes")).value(0).children.isEmpty());
    const XmlTree some = offline.fetch(
        "<stat type=\"processes\" session=\"7\"><item samples=\"0\" keys=\"cpu,memory\"/></stat>");
    const QList<XmlTree> processes =
        some.stats(QStringLiteral("processes")).value(0).childrenNamed(QStringLiteral("item"));
    ASSERT_GE(processes.size(), 20);
    for (const XmlTree& process : processes) {
        EXPECT_FALSE(process[QStringLiteral("key")].isEmpty());
        EXPECT_FALSE(process[QStringLiteral("name")].isEmpty());
        // Processes have no list of samples; each carries the time of its values in an attribute.
        EXPECT_EQ(process.number(QStringLiteral("t")), now);
    }
}

TEST(FetchReply, ProtocolOneSendsTheStatisticsAsTheReply) {
    AgentOptions options;
    options.protocol = 1;
    options.compress = true;
    OfflineAgent offline(options);
    const QByteArray reply =
        offline.agent.reply(AgentRequests::fetch("<stat samples=\"0\" type=\"uptime\"/>"));
    // In protocol 1 there is no "105" header in front and no compression, even with the option on.
    // The single end tag is what tells a client where the reply ends, so a second one would cut it
    // short.
    EXPECT_TRUE(reply.startsWith("<ovk type=\"104\">"));
    EXPECT_TRUE(reply.endsWith("</ovk>"));
    EXPECT_EQ(reply.count("</ovk>"), 1);
    // Even a reply without statistics closes its root with a tag of its own.
    EXPECT_EQ(offline.agent.reply(AgentRequests::fetch("")), QByteArray("<ovk type=\"104\"></ovk>"));
}
