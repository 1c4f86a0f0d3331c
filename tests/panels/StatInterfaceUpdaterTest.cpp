// The agent update notice: when a server offers it, where it stands, and what its two buttons do. The
// published builds come from a version document served over TLS on loopback.
#include "panels/StatInterfaceUpdater.h"

#include "OpenedAddresses.h"
#include "PublishedVersions.h"
#include "ServerFixture.h"
#include "TestSupport.h"
#include "kit/NSLabel.h"
#include "kit/VNKButton.h"
#include "panels/ServerColumnView.h"

#include <QUrl>

namespace {

// Each test publishes a version document, connects a server that runs a chosen agent build, then
// reads the outcome from the panel's flag, its view's parent and the top margin of the columns.
// Publishing comes first, so that the checker is in place when the connection is made. The
// document server and the record of opened addresses are members, so every test starts with its
// own.
class UpdaterPanel : public ServerFixture {
protected:
    PublishedVersions versions{defaults};
    OpenedAddresses opened;

    // The published builds: the desktop agent 330, the Windows one 250, the Unix family's 175 (whose
    // address is no web page).
    void publish(const QByteArray& document = R"(<versions>
        <agent platform="0" version="3.3" build="330" url="https://downloads.example/zero"/>
        <agent platform="1" version="2.5" build="250" url="https://downloads.example/one"/>
        <agent platform="2" version="1.75" build="175" url="file:///etc/passwd"/>
    </versions>)") {
        interface.checker = versions.publish(document);
        // A fatal assertion returns only from the function it stands in: the test is marked failed
        // but goes on after this helper.
        ASSERT_NE(interface.checker, nullptr);
    }
    void connectRunning(qint64 platform, qint64 build) {
        // Set before connecting, so that the build is known by the time the panel is looked at.
        server->serverSoftwareBuild = build;
        connectAs(platform, cpuSample(100, 10, 5, 1));
        server->viewController()->view()->show();
        // The notice keeps 5 points free on each side, so a width of 660 gives the 650 expected
        // below.
        server->viewController()->view()->resize(660, 480);
    }
    StatInterfaceUpdater* panel() {
        // The cast gives null for a missing panel as well as for one of another class.
        return qobject_cast<StatInterfaceUpdater*>(server->interfaceWithKey("updater"));
    }
    // Needs a column with at least one tile, so call it only after connectRunning has sent its
    // processor sample.
    int firstTileTop() { return server->view()->column1Items().first().view->y(); }
};

TEST_F(UpdaterPanel, OfferedForANewerBuildThatWasNotHidden) {
    struct Case {
        const char* name;
        qint64 platform;
        qint64 agentBuild;
        // The preference set before connecting, "update_" and a build number, or null when the
        // user has hidden nothing.
        const char* hidden;
        bool offered;
    };
    // The agent's platform number is not the one in the document: 7 is answered by entry 0 (build
    // 330) and 12 by entry 2 (build 175). An offer needs a published build above the agent's own,
    // so 320 gets one while 330 and 400 do not. Hiding counts for that exact build: "update_300"
    // does not hold back 330.
    const Case cases[] = {
        {"newer build published", 7, 320, nullptr, true},
        {"the same build", 7, 330, nullptr, false},
        {"an older build", 7, 400, nullptr, false},
        {"this build hidden", 7, 320, "update_330", false},
        {"an older build hidden", 7, 320, "update_300", true},
        {"the Unix family's entry", 12, 100, nullptr, true},
        {"a platform without an entry", 14, 0, nullptr, false},
    };
    publish();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A server of its own: what the user hid is kept with the server.
        server = makeServer(manualSettings(c.name));
        if (c.hidden)
            server->setPreference(true, c.hidden);
        connectRunning(c.platform, c.agentBuild);
        ASSERT_NE(panel(), nullptr);
        EXPECT_EQ(panel()->mode(), 0);
        EXPECT_EQ(panel()->hasUpdate, c.offered);
        // Checked both ways: a notice that is not offered must not sit in the server's view at
        // all, rather than just be invisible.
        EXPECT_EQ(panel()->view()->parentWidget() == server->view(), c.offered);
        // With the notice the columns start at its lower edge, 5 + 52 = 57; without it only the
        // usual margin of 5 is left.
        EXPECT_EQ(server->view()->topMargin, c.offered ? 57 : 5);
        EXPECT_EQ(firstTileTop(), c.offered ? 57 : 5);
        if (c.offered) {
            // Holds because every offered row is either platform 7 or platform 12; a new row for
            // another entry needs its own build here.
            EXPECT_EQ(panel()->build, c.platform == 7 ? 330 : 175);
            EXPECT_EQ(panel()->view()->geometry(), QRect(5, 5, 650, 52));
            server->viewController()->view()->resize(810, 480);
            EXPECT_EQ(panel()->view()->geometry(), QRect(5, 5, 800, 52)) << "as wide as the columns";
        }
    }
}

TEST_F(UpdaterPanel, NoVersionDocumentNoNotice) {
    // Build 1 is older than anything the other tests publish, so only the lack of a document keeps
    // the notice away.
    connectRunning(7, 1);
    EXPECT_FALSE(panel()->hasUpdate);
    EXPECT_EQ(server->view()->topMargin, 5);
}

TEST_F(UpdaterPanel, HidingPutsTheBuildAwayForGoodButANewerOneComesBack) {
    publish();
    connectRunning(7, 320);
    ASSERT_TRUE(panel()->hasUpdate);
    panel()->object<VNKButton>("hide")->tapaction().performAction();
    EXPECT_FALSE(panel()->hasUpdate);
    EXPECT_EQ(panel()->view()->parentWidget(), nullptr);
    EXPECT_EQ(firstTileTop(), 5) << "the columns move up at once";
    // The key carries the published build, 330, and not the 320 that the agent runs.
    EXPECT_EQ(server->preferenceForKey("update_330"), true);
    EXPECT_TRUE(opened.addresses.isEmpty());

    // The same server is connected again instead of a new one being made, because the hidden build
    // is remembered with the server.
    server->cleanup();
    connectRunning(7, 320);
    EXPECT_FALSE(panel()->hasUpdate) << "the next connection";

    server->cleanup();
    // Nothing is stored under "update_331", so the earlier choice does not cover this build. The
    // entry has no version text either: the build number alone decides.
    publish(R"(<versions><agent platform="0" build="331" url="https://downloads.example/zero"/></versions>)");
    connectRunning(7, 320);
    EXPECT_TRUE(panel()->hasUpdate);
    EXPECT_EQ(panel()->build, 331);
}

TEST_F(UpdaterPanel, MoreInfoOpensTheDownloadPageOfThePlatform) {
    publish();
    connectRunning(7, 320);
    panel()->object<VNKButton>("more")->tapaction().performAction();
    // Comparing the whole list also shows that the page was opened just once.
    EXPECT_EQ(opened.addresses, QList<QUrl>{QUrl("https://downloads.example/zero")});
    EXPECT_FALSE(panel()->hasUpdate) << "and the notice goes";
    EXPECT_EQ(server->preferenceForKey("update_330"), true);
}

TEST_F(UpdaterPanel, MoreInfoOpensNothingButAWebPage) {
    publish();
    // The Unix family's entry names a local file: the notice stays, nothing is opened.
    connectRunning(2, 100);
    ASSERT_TRUE(panel()->hasUpdate);
    panel()->info();
    EXPECT_TRUE(opened.addresses.isEmpty());
    EXPECT_TRUE(panel()->hasUpdate);
    EXPECT_EQ(panel()->view()->parentWidget(), server->view());

    // A platform with no entry at all.
    server = makeServer(manualSettings());
    connectRunning(1, 0);
    // Raised by hand, so that the call is tried with a notice standing but no address to go to.
    panel()->hasUpdate = true;
    panel()->info();
    EXPECT_TRUE(opened.addresses.isEmpty());
    EXPECT_TRUE(panel()->hasUpdate);

    const std::pair<const char*, bool> addresses[] = {
        {"https://downloads.example/agent.pkg", true},
        {"http://downloads.example/", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"", false},
        {"ftp://downloads.example/agent", false},
        {"downloads.example/agent", false},
    };
    for (const auto& [address, taken] : addresses)
        EXPECT_EQ(!StatInterfaceUpdater::downloadAddress(address).isEmpty(), taken) << address;
}

TEST_F(UpdaterPanel, TheButtonsStandFortyPointsAfterTheMessage) {
    publish();
    connectRunning(7, 320);
    auto* message = panel()->object<NSLabel>("label1");
    EXPECT_EQ(message->text(), "A new version of Orvix Server is available!");
    EXPECT_EQ(message->pos(), QPoint(15, 18));
    // Text widths are fractional, so the label is rounded up to the next whole point; rounding
    // down could cut the last letter.
    EXPECT_EQ(message->width(), int(std::ceil(message->sizeWithAttributes().width())));
    auto* more = panel()->object<VNKButton>("more");
    auto* hide = panel()->object<VNKButton>("hide");
    EXPECT_EQ(more->title(), "More Info");
    EXPECT_EQ(hide->title(), "Hide");
    EXPECT_EQ(more->x(), message->x() + message->width() + 40);
    EXPECT_EQ(more->y(), 10);
    EXPECT_EQ(hide->x(), more->x() + more->width());
    // QRect::right() is one less than x + width, hence the + 1. In a view 650 wide the buttons end
    // at 640 and share equally what lies between there and 40 points after the message.
    EXPECT_EQ(hide->geometry().right() + 1, panel()->view()->width() - 10);
    EXPECT_EQ(more->width(), hide->width());
}

} // namespace
