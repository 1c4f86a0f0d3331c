/*
 * Turns the program's arguments into a SimulatorCommandLine. A table declares the options, and
 * helpers check numbers and load the TLS identity. Problems are reported through the result's
 * error text and help through its help text, so nothing here prints or exits; a caller has to look
 * at both before using the options.
 */
#include "simulator/SimulatorCommandLine.h"

#include <QCommandLineParser>
#include <QFile>

#include <limits>

namespace {

struct Option {
    const char* name;
    const char* value; // nullptr for a switch
    const char* description;
};
// Each row becomes one parser option. The "fault" row ends in "Names: " because parse() appends
// the list of fault names to it.
constexpr Option optionTable[] = {
    {"port", "port", "First TCP port to listen on, 0 for a free one (default 5109)."},
    {"no-tls", nullptr, "Speak without TLS."},
    {"tls-version", "1.0|1.1|1.2|1.3", "Speak only this version of TLS."},
    {"cert", "file", "PEM certificate to present (default: a self-signed one)."},
    {"key", "file", "PEM private key of the certificate."},
    {"passcode", "digits", "Ask clients for this passcode."},
    {"password", "text", "Ask clients for this password."},
    {"protocol", "1|2|3", "Protocol version to speak (default 3)."},
    {"platform", "N", "Platform code to report (default 7)."},
    {"compress", nullptr, "Compress reply bodies."},
    {"name", "name", "Name to announce (default \"Simulated Agent\")."},
    {"seed", "N", "Seed of the simulated figures (default 1)."},
    {"servers", "N", "Run N agents on consecutive ports (default 1)."},
    {"announce", nullptr, "Announce each agent by Bonjour (Avahi), listening on every address."},
    {"fault", "name", "Misbehave; repeatable. Names: "},
};

// An option that is not given counts as success and leaves into at the default the caller put
// there. On failure into is untouched as well and error names the range: "--port 70000" yields
// "--port takes a number from 0 to 65535".
bool readNumber(const QCommandLineParser& parser, const QString& name, qint64 low, qint64 high, qint64& into,
                QString& error) {
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    const qint64 value = parser.value(name).toLongLong(&ok);
    if (!ok || value < low || value > high) {
        error = QStringLiteral("--%1 takes a number from %2 to %3").arg(name).arg(low).arg(high);
        return false;
    }
    into = value;
    return true;
}

// QSslKey has to be told the algorithm and is null when the PEM does not fit it, so each one is
// tried in turn. A null key comes back when none fits.
QSslKey readKey(const QByteArray& pem) {
    for (QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
        const QSslKey key(pem, algorithm);
        if (!key.isNull())
            return key;
    }
    return {};
}

// The TLS identity given by --cert and --key, or an error text.
QString readIdentity(const QString& certificateFile, const QString& keyFile, AgentOptions& agent) {
    // True when exactly one of the two is given.
    if (certificateFile.isEmpty() != keyFile.isEmpty())
        return QStringLiteral("--cert and --key go together");
    // With neither given, the agent's certificate and key stay as they are, and SimulatedAgent
    // makes an identity if TLS needs one.
    if (certificateFile.isEmpty())
        return {};
    QFile certificate(certificateFile);
    QFile key(keyFile);
    if (!certificate.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read %1 or %2").arg(certificateFile, keyFile);
    agent.certificate = QSslCertificate(certificate.readAll(), QSsl::Pem);
    agent.key = readKey(key.readAll());
    if (agent.certificate.isNull() || agent.key.isNull())
        return QStringLiteral("%1 and %2 do not hold a PEM certificate and key")
            .arg(certificateFile, keyFile);
    return {};
}

} // namespace

// Checks run in a fixed order and mostly stop at the first error. Values from the number options
// reach the result only after all of them have passed their range checks.
SimulatorCommandLine SimulatorCommandLine::parse(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A test agent that serves simulated statistics."));
    parser.addHelpOption();
    for (const Option& option : optionTable) {
        QString description = QString::fromLatin1(option.description);
        if (QLatin1String(option.name) == QLatin1String("fault"))
            description += AgentFaults::names().join(QStringLiteral(", "));
        // A null value name makes a switch; otherwise the option expects an argument.
        parser.addOption(option.value ? QCommandLineOption(QString::fromLatin1(option.name), description,
                                                           QString::fromLatin1(option.value))
                                      : QCommandLineOption(QString::fromLatin1(option.name), description));
    }

    SimulatorCommandLine result;
    // parse() reports errors to its caller, whereas QCommandLineParser's process() would end the
    // program.
    if (!parser.parse(arguments)) {
        result.error = parser.errorText();
        return result;
    }
    // Help comes before the checks below, so it is given even next to a bad value.
    if (parser.isSet(QStringLiteral("help"))) {
        result.help = parser.helpText();
        return result;
    }
    AgentOptions& agent = result.options;
    // Wide copies of the defaults, since readNumber() writes a qint64; an option left out keeps
    // its default.
    qint64 port = result.port, protocol = agent.protocol, platform = agent.platform, servers = 1, seed = 1;
    // The chain stops at the first failure, so error describes the earliest bad option in this
    // order.
    if (!readNumber(parser, QStringLiteral("port"), 0, 65535, port, result.error) ||
        !readNumber(parser, QStringLiteral("protocol"), 1, 3, protocol, result.error) ||
        !readNumber(parser, QStringLiteral("platform"), 0, 99, platform, result.error) ||
        !readNumber(parser, QStringLiteral("servers"), 1, 1000, servers, result.error) ||
        !readNumber(parser, QStringLiteral("seed"), 0, std::numeric_limits<qint64>::max(), seed,
                    result.error))
        return result;
    if (parser.isSet(QStringLiteral("passcode")) && parser.isSet(QStringLiteral("password"))) {
        result.error = QStringLiteral("--passcode and --password exclude each other");
        return result;
    }
    // Faults are switched on one after another in the order given, and the first unknown name ends
    // the parse.
    for (const QString& fault : parser.values(QStringLiteral("fault"))) {
        if (!agent.faults.switchOn(fault)) {
            result.error = QStringLiteral("unknown fault \"%1\"").arg(fault);
            return result;
        }
    }
    const QString tlsVersion = parser.value(QStringLiteral("tls-version"));
    // Checked only when the option is set, because an absent option's empty value is not in the
    // list.
    if (parser.isSet(QStringLiteral("tls-version")) &&
        !QStringList{"1.0", "1.1", "1.2", "1.3"}.contains(tlsVersion)) {
        result.error = QStringLiteral("--tls-version takes 1.0, 1.1, 1.2 or 1.3");
        return result;
    }
    // The range check above keeps the port within 65535, so the narrowing loses nothing.
    result.port = quint16(port);
    result.servers = int(servers);
    result.announce = parser.isSet(QStringLiteral("announce"));
    // An error here does not return at once: the remaining options are still filled in, and the
    // error goes back with them.
    result.error =
        readIdentity(parser.value(QStringLiteral("cert")), parser.value(QStringLiteral("key")), agent);
    agent.protocol = int(protocol);
    agent.platform = int(platform);
    agent.seed = quint64(seed);
    agent.tls = !parser.isSet(QStringLiteral("no-tls"));
    agent.tlsVersion = tlsVersion;
    agent.compress = parser.isSet(QStringLiteral("compress"));
    // The address that Bonjour announces must reach the agent.
    agent.listensOnNetwork = result.announce;
    agent.textPassword = parser.isSet(QStringLiteral("password"));
    // At most one of the two options is set, as checked above, so textPassword tells which one
    // holds the secret.
    agent.passcode =
        parser.value(agent.textPassword ? QStringLiteral("password") : QStringLiteral("passcode"));
    // Without --name the default name stays; reading the value regardless would replace it with an
    // empty one.
    if (parser.isSet(QStringLiteral("name")))
        agent.name = parser.value(QStringLiteral("name"));
    return result;
}
