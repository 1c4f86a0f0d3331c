/*
 * Announces simulated agents over Bonjour on a test daemon and looks them up again with
 * avahi-browse, as another program on the network would. The daemon has to run before anything is
 * published, and the agents have to be started before the announcer, since the announcement
 * carries the port they listen on. Where the daemon cannot run, the tests are skipped.
 */
#include "AvahiTestDaemon.h"
#include "TestSupport.h"
#include "simulator/BonjourAnnouncer.h"
#include "simulator/SimulatedAgent.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

struct Found {
    QString name;
    quint16 port = 0;
    QString text;
};

// avahi-browse writes "\032" for a blank and the like.
QString unescaped(QString name) {
    static const QRegularExpression code(QStringLiteral("\\\\(\\d{3})"));
    QRegularExpressionMatch match;
    // The three digits are decimal, so "Rack\032One" becomes "Rack One". Four characters are
    // replaced: the backslash and its digits.
    while ((match = code.match(name)).hasMatch())
        name.replace(match.capturedStart(), 4, QChar(match.captured(1).toInt()));
    return name;
}

// The resolved agents that the daemon knows of, once there are `count` of them.
QList<Found> browse(int count) {
    QList<Found> found;
    // Announcements take time to spread, so the whole lookup is repeated until enough agents show
    // up. When time runs out, the last lookup's result is returned, however short; callers check
    // it themselves.
    TestSupport::waitUntil([&] {
        QProcess browser;
        // The flags ask for resolved services, an exit once the known ones are listed, and output
        // with fields parted by semicolons.
        browser.start(QStringLiteral("avahi-browse"), {"-rtp", "_zuvedavariz._tcp"});
        browser.waitForFinished(5000);
        // Each run lists the services anew; without clearing, repeated runs would add up to the
        // count.
        found.clear();
        for (const QByteArray& line : browser.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> fields = line.split(';');
            // Resolved services start with "="; field 3 is the name, 8 the port and the rest the
            // TXT record. That record may hold semicolons itself, so its pieces are joined again.
            if (fields.size() >= 10 && fields[0] == "=")
                found.append({unescaped(QString::fromUtf8(fields[3])), fields[8].toUShort(),
                              QString::fromUtf8(fields.mid(9).join(';'))});
        }
        return found.size() >= count;
    });
    return found;
}

AgentOptions plainAgent(const QString& name) {
    AgentOptions options;
    options.tls = false;
    options.name = name;
    options.platform = 2;
    options.protocol = 2;
    return options;
}

} // namespace

TEST(BonjourAnnouncement, PublishesEachAgentWithItsTxtRecord) {
    if (!AvahiTestDaemon::canRun())
        GTEST_SKIP() << "needs root, avahi-daemon and dbus-daemon";
    AvahiTestDaemon daemon;
    ASSERT_TRUE(daemon.failure().isEmpty()) << daemon.failure().toStdString();
    SimulatedAgent first(plainAgent(QStringLiteral("Rack One")));
    SimulatedAgent second(plainAgent(QStringLiteral("Rack Two")));
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(second.start());
    BonjourAnnouncer announcer({BonjourAnnouncer::serviceOf(first), BonjourAnnouncer::serviceOf(second)});
    ASSERT_TRUE(announcer.start());

    QList<Found> found = browse(2);
    ASSERT_EQ(found.size(), 2);
    // The daemon lists services in no fixed order.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.name < b.name; });
    EXPECT_EQ(found[0].name, "Rack One");
    EXPECT_EQ(found[0].port, first.port());
    EXPECT_EQ(found[1].port, second.port());
    for (const char* entry : {"\"name=Rack One\"", "\"model=PC\"", "\"protocol=2\"", "\"platform=2\""})
        EXPECT_TRUE(found[0].text.contains(QLatin1String(entry))) << found[0].text.toStdString();
}

TEST(BonjourAnnouncement, TakesAnotherNameWhenItsOwnIsTaken) {
    if (!AvahiTestDaemon::canRun())
        GTEST_SKIP() << "needs root, avahi-daemon and dbus-daemon";
    AvahiTestDaemon daemon;
    ASSERT_TRUE(daemon.failure().isEmpty()) << daemon.failure().toStdString();
    // The name is taken before the agent is announced, so that it is the agent that has to give
    // way.
    const RunningProcess other = daemon.publish(QStringLiteral("Popular Name"), 5109, {"name=Other"});
    ASSERT_TRUE(other);
    SimulatedAgent agent(plainAgent(QStringLiteral("Popular Name")));
    ASSERT_TRUE(agent.start());
    BonjourAnnouncer announcer({BonjourAnnouncer::serviceOf(agent)});
    ASSERT_TRUE(announcer.start());

    QStringList names;
    for (const Found& service : browse(2))
        names.append(service.name);
    names.sort();
    EXPECT_EQ(names, (QStringList{"Popular Name", "Popular Name #2"}));
}
