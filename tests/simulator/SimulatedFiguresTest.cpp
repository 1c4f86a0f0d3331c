/*
 * Checks the figures an offline agent makes up, without a network connection. One request asks for
 * recent samples of seven types on every scale; the reply is flattened into pairs of item and
 * sample, and a table of rules is applied to each pair. A second test compares whole replies
 * between equal and different seeds, then measures how far processor use moves between
 * neighbouring samples.
 */
#include "AgentFixtures.h"
#include "simulator/StorageModes.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// The newest 50 samples of every scale.
QByteArray allScales() {
    // Builds one entry per scale, in mode order and separated by '|'. An entry names the sample 50
    // before the newest identifier at OfflineAgent::start, as if the client already held
    // everything up to it: with a newest identifier of 1000 the entry is 950, which leaves 951 to
    // 1000 to send.
    QStringList held;
    for (int mode = 0; mode < StorageModes::count; ++mode)
        held.append(QString::number(StorageModes::newestIdentifier(mode, OfflineAgent::start) - 50));
    return held.join('|').toUtf8();
}

// The first three types carry the samples attribute on the stat itself, the other four on an item
// inside it. samplesOf() reads both shapes back.
QByteArray everythingWithHistory() {
    QByteArray stats;
    for (const char* type : {"cpu", "load", "memory"})
        stats += QByteArray("<stat samples=\"") + allScales() + "\" type=\"" + type + "\"/>";
    for (const char* type : {"network", "disks", "diskactivity", "sensors"})
        stats += QByteArray("<stat type=\"") + type + "\"><item samples=\"" + allScales() + "\"/></stat>";
    return stats;
}

// Every sample of a type, with the item it belongs to as the live scale describes it (none for the
// computer's own samples).
QList<std::pair<XmlTree, XmlTree>> samplesOf(const XmlTree& body, const QString& type) {
    // Items are indexed by uuid from the stat with interval 0, because the samples of other scales
    // are paired with that description too. If there is no such stat, value(0) yields an empty
    // tree and the index stays empty.
    QHash<QString, XmlTree> liveItems;
    for (const XmlTree& item : body.stats(type, 0).value(0).childrenNamed(QStringLiteral("item")))
        liveItems.insert(item["uuid"], item);
    QList<std::pair<XmlTree, XmlTree>> samples;
    for (const XmlTree& stat : body.stats(type)) {
        for (const XmlTree& sample : stat.childrenNamed(QStringLiteral("s")))
            samples.append({XmlTree(), sample});
        for (const XmlTree& item : stat.childrenNamed(QStringLiteral("item"))) {
            for (const XmlTree& sample : item.childrenNamed(QStringLiteral("s")))
                samples.append({liveItems.value(item["uuid"]), sample});
        }
    }
    return samples;
}

struct Rule {
    const char* type;
    const char* what;
    std::function<bool(const XmlTree& item, const XmlTree& sample)> holds;
};

// Sensors: their recorded extremes bound their readings.
bool withinExtremes(const XmlTree& item, const XmlTree& sample) {
    const double value = sample.number("v");
    return value >= item.number("low") && value <= item.number("high") && sample.number("p") >= 0 &&
           sample.number("p") <= 1;
}

const Rule rules[] = {
    {"cpu", "shares add up to at most 100 %",
     [](const XmlTree&, const XmlTree& s) {
         return s.number("u") >= 0 && s.number("s") >= 0 && s.number("n") >= 0 &&
                s.number("u") + s.number("s") + s.number("n") <= 100;
     }},
    {"load", "averages are not negative",
     [](const XmlTree&, const XmlTree& s) {
         return s.number("one") >= 0 && s.number("fv") >= 0 && s.number("ff") >= 0;
     }},
    {"memory", "parts fit the total",
     [](const XmlTree&, const XmlTree& s) {
         return s.number("to") > 0 && s.number("f") >= 0 &&
                s.number("w") + s.number("a") + s.number("c") <= s.number("to") &&
                s.number("su") <= s.number("st") && s.number("pressure") >= 0 && s.number("pressure") <= 100;
     }},
    {"network", "rates are not negative",
     [](const XmlTree&, const XmlTree& s) { return s.number("d") >= 0 && s.number("u") >= 0; }},
    {"disks", "used and free make the size",
     [](const XmlTree&, const XmlTree& s) {
         // The sum is compared exactly, while the percentage may be off by rounding: with u = 25,
         // f = 75 and s = 100, p must lie within 0.01 of 25.
         return s.number("u") > 0 && s.number("u") + s.number("f") == s.number("s") &&
                qAbs(s.number("p") - 100 * s.number("u") / s.number("s")) < 0.01;
     }},
    {"diskactivity", "rates are not negative",
     [](const XmlTree&, const XmlTree& s) { return s.number("r") >= 0 && s.number("w") >= 0; }},
    {"sensors", "readings stay within the recorded extremes", withinExtremes},
};

} // namespace

TEST(SimulatedFigures, StayPlausibleOnEveryScale) {
    OfflineAgent offline;
    const XmlTree body = offline.fetch(everythingWithHistory());
    for (const Rule& rule : rules) {
        const auto samples = samplesOf(body, QString::fromLatin1(rule.type));
        // Without a minimum of 400 samples, a type missing from the reply would pass, since the
        // loop below would have nothing to check.
        EXPECT_GE(samples.size(), 8 * 50) << rule.type;
        for (const auto& [item, sample] : samples) {
            // ASSERT ends the test at the first broken rule, so one bad series does not print
            // hundreds of failures.
            ASSERT_TRUE(rule.holds(item, sample))
                << rule.type << ": " << rule.what << ", sample " << sample["sample"].toStdString();
        }
    }
}

TEST(SimulatedFigures, MoveOverTimeButRepeatForTheSameSeed) {
    const QByteArray request = AgentRequests::fetch(everythingWithHistory());
    OfflineAgent first;
    OfflineAgent second;
    AgentOptions otherSeed;
    otherSeed.seed = 2;
    OfflineAgent third(otherSeed);
    // Both agents have default options and get identical bytes, so the replies must match byte for
    // byte. The third differs only in its seed.
    EXPECT_EQ(first.agent.reply(request), second.agent.reply(request));
    EXPECT_NE(first.agent.reply(request), third.agent.reply(request));

    // The processor's use over ten minutes wanders: neither stuck nor jumping about.
    const auto samples = samplesOf(first.fetch("<stat samples=\"0\" type=\"cpu\"/>"), QStringLiteral("cpu"));
    // The starting values give way to the first real reading, and -1 marks that there is no
    // earlier sample to measure a step from. Readings of 10, 14 and 11 give a spread of 4 and a
    // largest step of 4. With no samples the spread would be -100, which fails the check below.
    double lowest = 100, highest = 0, largestStep = 0, previous = -1;
    for (const auto& [item, sample] : samples) {
        const double busy = sample.number("u") + sample.number("s") + sample.number("n");
        lowest = std::min(lowest, busy);
        highest = std::max(highest, busy);
        if (previous >= 0)
            largestStep = std::max(largestStep, qAbs(busy - previous));
        previous = busy;
    }
    EXPECT_GT(highest - lowest, 2);
    EXPECT_LT(largestStep, 15);
}
