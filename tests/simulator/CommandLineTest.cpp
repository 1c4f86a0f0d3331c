/*
 * Checks how the simulator's arguments become options: the defaults, a line that sets nearly
 * everything, lines that must be refused, and an identity loaded from files. Parsing reports by
 * its result, with a text in error or help, so each case can be checked without starting a
 * simulator.
 */
#include "TestSupport.h"
#include "simulator/SelfSignedCertificate.h"
#include "simulator/SimulatorCommandLine.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Puts a program name in front, as in a real argument list, so that the tests list just the
// options.
SimulatorCommandLine parse(QStringList arguments) {
    arguments.prepend(QStringLiteral("simulator"));
    return SimulatorCommandLine::parse(arguments);
}

} // namespace

TEST(CommandLine, ReadsEveryOption) {
    // An empty list shows the defaults, which the long line below then changes, so that an option
    // that is ignored cannot pass unnoticed.
    const SimulatorCommandLine defaults = parse({});
    EXPECT_TRUE(defaults.error.isEmpty());
    EXPECT_EQ(defaults.port, 5109);
    EXPECT_EQ(defaults.servers, 1);
    EXPECT_TRUE(defaults.options.tls);
    EXPECT_EQ(defaults.options.protocol, 3);
    EXPECT_TRUE(defaults.options.passcode.isEmpty());
    EXPECT_TRUE(defaults.options.tlsVersion.isEmpty());
    EXPECT_FALSE(defaults.options.listensOnNetwork);

    // Options that could get in each other's way are given together: the TLS version is kept
    // although TLS is off, and each --fault adds to the faults before it instead of replacing
    // them.
    const SimulatorCommandLine line = parse({"--port",
                                             "6000",
                                             "--no-tls",
                                             "--tls-version",
                                             "1.1",
                                             "--password",
                                             "secret word",
                                             "--protocol",
                                             "1",
                                             "--platform",
                                             "2",
                                             "--compress",
                                             "--name",
                                             "Rack 4",
                                             "--servers",
                                             "3",
                                             "--announce",
                                             "--seed",
                                             "99",
                                             "--fault",
                                             "split",
                                             "--fault",
                                             "slow=250",
                                             "--fault",
                                             "details-answer=none"});
    ASSERT_TRUE(line.error.isEmpty()) << line.error.toStdString();
    EXPECT_EQ(line.port, 6000);
    EXPECT_EQ(line.servers, 3);
    EXPECT_TRUE(line.announce);
    EXPECT_FALSE(line.options.tls);
    EXPECT_EQ(line.options.tlsVersion, "1.1");
    EXPECT_TRUE(line.options.listensOnNetwork) << "announced, the agent must be reachable where it is";
    EXPECT_EQ(line.options.passcode, "secret word");
    // --password fills the same field as --passcode would; this flag is what tells a text password
    // apart.
    EXPECT_TRUE(line.options.textPassword);
    EXPECT_EQ(line.options.protocol, 1);
    EXPECT_EQ(line.options.platform, 2);
    EXPECT_TRUE(line.options.compress);
    EXPECT_EQ(line.options.name, "Rack 4");
    EXPECT_EQ(line.options.seed, 99u);
    EXPECT_TRUE(line.options.faults.splitIntoBytes);
    EXPECT_EQ(line.options.faults.replyDelay, std::chrono::milliseconds(250));
    // "none" is held as an empty string, which is an answer of its own. A fault that was not
    // switched on has no value at all, as helloAnswer shows next.
    EXPECT_EQ(line.options.faults.detailsAnswer, QString());
    EXPECT_FALSE(line.options.faults.helloAnswer.has_value());

    EXPECT_FALSE(parse({"--help"}).help.isEmpty());
}

TEST(CommandLine, RefusesWhatItCannotUse) {
    // Each list is refused for a reason of its own: 70000 does not fit a port's 16 bits, zero
    // servers would leave nothing to run, a passcode and a password exclude each other, and a
    // fault's value may be neither unreadable nor empty.
    const QStringList wrong[] = {
        {"--port", "70000"},
        {"--protocol", "4"},
        {"--tls-version", "1.4"},
        {"--servers", "0"},
        {"--passcode", "1", "--password", "x"},
        {"--fault", "gremlins"},
        {"--fault", "slow=soon"},
        {"--fault", "hello-answer="},
        {"--cert", "/nowhere.pem"},
        {"--bogus"},
    };
    for (const QStringList& arguments : wrong)
        EXPECT_FALSE(parse(arguments).error.isEmpty()) << arguments.join(' ').toStdString();
}

TEST(CommandLine, LoadsTheGivenIdentity) {
    const QString folder = TestSupport::freshFolder(QStringLiteral("simulator-identity"));
    // The identity is made afresh for the test, so finding the same certificate and key in the
    // options shows that they were read from the files and not generated by the simulator.
    const SelfSignedCertificate identity = SelfSignedCertificate::make(QStringLiteral("given"));
    TestSupport::writeFiles(
        folder, {{"agent.pem", identity.certificate.toPem()}, {"agent.key", identity.key.toPem()}});
    const SimulatorCommandLine line =
        parse({"--cert", folder + "/agent.pem", "--key", folder + "/agent.key"});
    ASSERT_TRUE(line.error.isEmpty()) << line.error.toStdString();
    EXPECT_EQ(line.options.certificate, identity.certificate);
    EXPECT_EQ(line.options.key.toPem(), identity.key.toPem());
}
