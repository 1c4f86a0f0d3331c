/*
 * Checks HostHistory, a list of host names kept under a key of UserDefaults: its order,
 * duplicates, size limit, saving and tolerance of odd stored values. The tests start from defaults
 * made by freshDefaults and compare what hosts() answers, in places also the stored array itself.
 */
#include "tools/HostHistory.h"

#include "ToolTestSupport.h"

#include <gtest/gtest.h>

using ToolTestSupport::freshDefaults;

TEST(HostHistory, KeepsEachHostOnceMostRecentFirst) {
    struct Case {
        const char* name;
        QStringList added;
        QStringList hosts;
    };
    // Adding a, b, c and a again gives a, c, b: the repeated name leaves its old place for the
    // front, and the others keep their order.
    const QList<Case> cases{
        {"nothing yet", {}, {}},
        {"newest first", {"a", "b", "c"}, {"c", "b", "a"}},
        {"again moves to the front", {"a", "b", "c", "a"}, {"a", "c", "b"}},
        {"same twice", {"a", "a"}, {"a"}},
    };
    for (const Case& c : cases) {
        auto defaults = freshDefaults(QStringLiteral("history"));
        HostHistory history(*defaults, QStringLiteral("pinghistory"));
        for (const QString& host : c.added)
            history.add(host);
        EXPECT_EQ(history.hosts(), c.hosts) << c.name;
    }
}

TEST(HostHistory, KeepsOnlyWhatTheMenuShows) {
    auto defaults = freshDefaults(QStringLiteral("history"));
    HostHistory history(*defaults, QStringLiteral("tracehistory"));
    // Thirty hosts exceed the limit, so the oldest have to go. With host30 first and host20 last,
    // an unbroken list holds 11 names.
    for (int i = 1; i <= 30; ++i)
        history.add(QStringLiteral("host%1").arg(i));
    const QStringList hosts = history.hosts();
    ASSERT_EQ(hosts.size(), HostHistory::maximumCount);
    EXPECT_EQ(hosts.first(), "host30");
    EXPECT_EQ(hosts.last(), "host20");
    EXPECT_EQ(defaults->arrayForKey(QStringLiteral("tracehistory")).size(), HostHistory::maximumCount);
}

TEST(HostHistory, IsSavedAtOnceUnderItsOwnKey) {
    auto defaults = freshDefaults(QStringLiteral("history"));
    // Both histories are temporaries that end with their statement, so what is read below comes
    // from the defaults and not from an object's memory.
    HostHistory(*defaults, QStringLiteral("pinghistory")).add(QStringLiteral("example.net"));
    HostHistory(*defaults, QStringLiteral("tracehistory")).add(QStringLiteral("example.org"));
    // Saved once the event loop turns; the flush writes it now.
    ASSERT_TRUE(defaults->flush());
    UserDefaults reread(defaults->filePath());
    EXPECT_EQ(reread.arrayForKey(QStringLiteral("pinghistory")), QVariantList{"example.net"});
    EXPECT_EQ(HostHistory(reread, QStringLiteral("tracehistory")).hosts(), QStringList{"example.org"});
}

TEST(HostHistory, ReadsAStoredListLeniently) {
    auto defaults = freshDefaults(QStringLiteral("history"));
    // Of these seven entries only b and a survive: the number, the map, the empty and blank
    // strings and the second b drop out, and " a " is trimmed. With the twenty old names that
    // makes 22, which is then cut to the maximum.
    QVariantList stored{"b", 7, QVariantMap{}, "", "  ", "b", " a "};
    for (int i = 0; i < 20; ++i)
        stored.append(QStringLiteral("old%1").arg(i));
    defaults->setObject(stored, QStringLiteral("pinghistory"));
    HostHistory history(*defaults, QStringLiteral("pinghistory"));
    const QStringList hosts = history.hosts();
    ASSERT_EQ(hosts.size(), HostHistory::maximumCount);
    EXPECT_EQ(hosts.mid(0, 3), (QStringList{"b", "a", "old0"}));
    history.add(QStringLiteral("a"));
    EXPECT_EQ(history.hosts().mid(0, 3), (QStringList{"a", "b", "old0"}));

    // The same history object is asked again after its stored value changed underneath it, so
    // hosts() has to follow the defaults, and a value that is no array counts as an empty list.
    defaults->setObject(QStringLiteral("not a list"), QStringLiteral("pinghistory"));
    EXPECT_TRUE(history.hosts().isEmpty());
}
