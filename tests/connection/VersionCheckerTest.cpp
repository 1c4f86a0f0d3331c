/*
 * Runs the version checker against a local HTTPS server and checks the query it sends, the table
 * it fills from the reply and what that table holds after a failure. A fetch runs in the
 * background: fetch() starts it, the server is then told its response, and results are read once
 * isActive() has turned false. The table lives as long as its checker, so several tests fetch
 * twice with one checker to see what a later answer changes.
 */
#include "HttpsTestServer.h"
#include "TestSupport.h"
#include "connection/OVSVersionChecker.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QUrl>

#include <gtest/gtest.h>

using TestSupport::waitUntil;

namespace {

// The unknown attribute and the child element must not disturb the parsing. The last entry has no
// platform and so no key to be stored under.
const QByteArray versionDocument = R"(<?xml version="1.0"?>
<versions>
  <agent platform="0" version="3.25" build="3250" url="https://downloads.example/zero" extra="kept"/>
  <agent platform="1" version="2.5" build="250" url="https://downloads.example/one"><note>ignored</note></agent>
  <agent platform="2" version="1.75" build="175" url="https://downloads.example/two"/>
  <agent version="9" build="999" url="https://downloads.example/none"/>
</versions>)";

// A checker that trusts only the test server's certificate, over settings and a system of the test's own.
struct CheckerFixture {
    // The model is written as the DMI product name below a root folder of the test's own, so the
    // query does not depend on the computer that runs the test.
    explicit CheckerFixture(const QString& name, const QByteArray& model = "Lab Box")
        : folder(TestSupport::freshFolder(name))
        , defaults(folder + "/defaults.json") {
        TestSupport::writeFiles(folder + "/root", {{"sys/class/dmi/id/product_name", model}});
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // This replaces the list of authorities instead of adding to it, so the system's
        // certificates do not count here.
        tls.setCaCertificates({server.certificate()});
        checker = std::make_unique<OVSVersionChecker>(defaults, server.url(), tls, folder + "/root");
    }

    // One fetch answered with the response; true when the checker went back to idle.
    bool fetchAnswered(const HttpsTestServer::Response& response) {
        // True says only that the checker became idle in time, not that the answer was accepted; a
        // refused answer gives true as well.
        checker->fetch();
        server.respond(response);
        return waitUntil([&] { return !checker->isActive(); });
    }

    // The order matters: members are built from top to bottom and destroyed in reverse, so the
    // checker goes before the settings and the server that it was given.
    HttpsTestServer server;
    QString folder;
    UserDefaults defaults;
    std::unique_ptr<OVSVersionChecker> checker;
};

TEST(VersionChecker, AsksForTheVersionsWithEveryValueOfTheQueryEncoded) {
    // The model holds the characters that break a carelessly built query: separators, a plus, a
    // space, a non-ASCII letter, and "%41", which would come back as "A" if its percent sign were
    // not encoded.
    CheckerFixture fixture("version-query", "Lab Box+ 5 & Co/ü %41=");
    fixture.defaults.setObject("C1D2 +&=#?", "uuid");
    // The version belongs to the whole process and stays set after this test. It is sent with two
    // decimals, so "3.7" is expected as "3.70".
    QCoreApplication::setApplicationVersion("3.7");
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    ASSERT_TRUE(fixture.fetchAnswered({200, versionDocument}));

    ASSERT_EQ(fixture.server.requestTargets.size(), 1);
    const QByteArray target = fixture.server.requestTargets[0];
    ASSERT_TRUE(target.startsWith("/zuvedavariz3/ovsversions.php?")) << target.toStdString();
    QStringList keys;
    QHash<QString, QString> values;
    // The query is split before anything is decoded, so a raw "&" or "=" inside a value would
    // leave an item without exactly two parts.
    for (const QByteArray& item : target.split('?').value(1).split('&')) {
        const QList<QByteArray> pair = item.split('=');
        ASSERT_EQ(pair.size(), 2) << item.toStdString();
        // Many servers decode a plus in a query as a space, so a plus has to travel as %2B and a
        // space as %20.
        EXPECT_FALSE(pair[1].contains('+') || pair[1].contains(' ')) << item.toStdString();
        keys.append(QString::fromLatin1(pair[0]));
        values.insert(keys.last(), QUrl::fromPercentEncoding(pair[1]));
    }
    EXPECT_EQ(keys, QStringList({"time", "u", "os", "v", "b", "m", "p"}));
    // The clock was read before the fetch and counts whole seconds, so an equal value is valid.
    EXPECT_GE(values["time"].toLongLong(), before);
    EXPECT_EQ(values["u"], "C1D2 +&=#?");
    EXPECT_EQ(values["os"], "1");
    EXPECT_EQ(values["v"], "3.70");
    EXPECT_EQ(values["b"], QString::number(ORVIX_BUILD_NUMBER)) << "the build number, not the version";
    EXPECT_TRUE(QRegularExpression("^[1-9]\\d*$").match(values["b"]).hasMatch());
    EXPECT_EQ(values["m"], "Lab Box+ 5 & Co/ü %41=");
    EXPECT_EQ(values["p"], fixture.checker->systemVersion());
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+$").match(values["p"]).hasMatch());
}

TEST(VersionChecker, AnswersFromThePublishedEntries) {
    CheckerFixture fixture("version-answers");
    for (const int platform : {7, 5, 2, 12, 1, 14})
        EXPECT_EQ(fixture.checker->buildForPlatform(platform), 0) << "before any document";
    EXPECT_TRUE(fixture.checker->urlForKey("0").isNull());
    ASSERT_TRUE(fixture.fetchAnswered({200, versionDocument}));

    // A platform number is not the key of an entry: 7 reads entry "0", 5 reads "1", and 2, 12 and
    // 13 share "2". Platform 0 therefore gives 0 although an entry "0" exists. Platforms without
    // an entry give 0 for both version and build.
    const struct {
        int platform;
        float version;
        qint64 build;
    } cases[] = {{7, 3.25f, 3250}, {5, 2.5f, 250}, {2, 1.75f, 175}, {12, 1.75f, 175}, {13, 1.75f, 175},
                 {0, 0, 0},        {1, 0, 0},      {14, 0, 0},      {-1, 0, 0}};
    for (const auto& expected : cases) {
        EXPECT_FLOAT_EQ(fixture.checker->versionForPlatform(expected.platform), expected.version)
            << expected.platform;
        EXPECT_EQ(fixture.checker->buildForPlatform(expected.platform), expected.build) << expected.platform;
    }
    EXPECT_EQ(fixture.checker->urlForKey("1"), "https://downloads.example/one");
    EXPECT_TRUE(fixture.checker->urlForKey("3").isNull());
    EXPECT_EQ(fixture.checker->buildForKey(""), 0) << "an entry without platform is not kept";
}

TEST(VersionChecker, ASecondFetchWhileOneIsUnderWayDoesNothing) {
    CheckerFixture fixture("version-once");
    fixture.checker->fetch();
    // The first request must have reached the server before the second fetch, so that the count
    // below starts from exactly one.
    ASSERT_TRUE(waitUntil([&] { return fixture.server.requestTargets.size() == 1; }));
    fixture.checker->fetch();
    // Leaves time for a second request to arrive, since its absence could not be seen at once.
    TestSupport::spin(100);
    EXPECT_EQ(fixture.server.requestTargets.size(), 1);
    fixture.server.respond({200, versionDocument});
    ASSERT_TRUE(waitUntil([&] { return !fixture.checker->isActive(); }));
    EXPECT_EQ(fixture.checker->buildForKey("0"), 3250);
}

TEST(VersionChecker, AFailedOrMalformedAnswerLeavesTheTableAndAllowsANewFetch) {
    // Except for the plain text, each body holds a readable entry with build 1 for platform 0. If
    // entries were stored while parsing, 3250 would turn into 1 before the error was met, so
    // nothing may be stored until the whole answer is accepted. The last body is well-formed and
    // has status 200, which leaves its size, just over 1 MiB, as the reason to refuse it.
    const std::vector<std::pair<const char*, HttpsTestServer::Response>> failures = {
        {"server error", {500, R"(<v><agent platform="0" build="1"/></v>)"}},
        {"not XML", {200, "Service temporarily unavailable"}},
        {"cut short", {200, R"(<v><agent platform="0" build="1"/><agent platform="1" build="2"/>)"}},
        {"two roots", {200, R"(<v><agent platform="0" build="1"/></v><v/>)"}},
        {"too large", {200, "<v>" + QByteArray(1024 * 1024, ' ') + R"(<agent platform="0" build="1"/></v>)"}},
    };
    for (const auto& [name, failure] : failures) {
        CheckerFixture fixture(QString("version-failure"));
        ASSERT_TRUE(fixture.fetchAnswered({200, versionDocument}));
        ASSERT_TRUE(fixture.fetchAnswered(failure)) << name;
        EXPECT_EQ(fixture.checker->buildForKey("0"), 3250) << name;
        EXPECT_EQ(fixture.checker->buildForKey("1"), 250) << name;
        // An accepted answer is merged into the table: build 176 replaces 175 for key "2", while
        // key "0", missing from this document, keeps 3250.
        EXPECT_TRUE(fixture.fetchAnswered({200, R"(<v><agent platform="2" build="176"/></v>)"})) << name;
        EXPECT_EQ(fixture.checker->buildForKey("2"), 176) << name;
        EXPECT_EQ(fixture.checker->buildForKey("0"), 3250) << "entries stay until replaced";
    }
}

TEST(VersionChecker, AServerWhoseCertificateIsNotTrustedIsNotBelieved) {
    HttpsTestServer server;
    const QString folder = TestSupport::freshFolder("version-untrusted");
    UserDefaults defaults(folder + "/defaults.json");
    // Without a TLS configuration of the test's own, the checker has no reason to accept the
    // server's certificate.
    OVSVersionChecker checker(defaults, server.url());
    checker.fetch();
    server.respond({200, versionDocument});
    ASSERT_TRUE(waitUntil([&] { return !checker.isActive(); }));
    EXPECT_EQ(checker.buildForKey("0"), 0);
    // The handshake fails before any HTTP is sent, so the query with its values never reaches the
    // server.
    EXPECT_TRUE(server.requestTargets.isEmpty());
}

} // namespace
