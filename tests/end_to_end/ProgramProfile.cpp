/*
 * Runs the built program in a separate process with its home, settings and data under a temporary
 * folder, and learns of its progress only by reading the settings file it writes.
 */
#include "ProgramProfile.h"

#include "TestSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Mapping the user to root in a new user namespace lets an ordinary user make the network
// namespace.
const QStringList ownNetwork{"--user", "--map-root-user", "--net"};

} // namespace

bool ProgramProfile::ownNetworkPossible() {
    // A missing or failing unshare gives a nonzero result too, so it counts as not possible.
    return QProcess::execute("unshare", ownNetwork + QStringList{"true"}) == 0;
}

QString ProgramProfile::saved(const QString& key) const {
    QFile file(settings());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A half-written file, a missing key or a value that is not text gives an empty string.
    return QJsonDocument::fromJson(file.readAll()).object().value(key).toString();
}

void ProgramProfile::start(QProcess& program, QProcess::ProcessChannelMode channels) const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", m_home.path());
    environment.insert("XDG_CONFIG_HOME", m_home.filePath("config"));
    environment.insert("XDG_DATA_HOME", m_home.filePath("data"));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(channels);
    program.start("unshare", ownNetwork + QStringList{ORVIX_PROGRAM});
}

QString ProgramProfile::waitForLaunch(const QProcess& program) const {
    TestSupport::waitUntil(
        [&] { return program.state() == QProcess::NotRunning || !saved("uuid").isEmpty(); });
    // An ended program or a wait that ran out gives an empty string.
    return program.state() == QProcess::Running ? saved("uuid") : QString();
}
