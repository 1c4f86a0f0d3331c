// The program as its entry point runs it, ended by a signal as a logout, `kill` or a closed terminal ends
// it: it ends as when its window closes and exits normally, its settings whole.
#include "TestSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <gtest/gtest.h>

namespace {

// In a network of its own, the update check reaches nothing.
const QStringList ownNetwork{"--user", "--map-root-user", "--net"};

// The client identifier in the settings file, once the file holds one.
QString savedIdentifier(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value("uuid").toString();
}

} // namespace

TEST(ProgramEnd, ASignalToEndEndsTheProgramAsClosingItsWindowDoes) {
    if (QProcess::execute("unshare", ownNetwork + QStringList{"true"}) != 0)
        GTEST_SKIP() << "no network namespace of the test's own can be made here";
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home.path());
        environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
        environment.insert("XDG_DATA_HOME", home.filePath("data"));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start("unshare", ownNetwork + QStringList{ORVIX_PROGRAM});

        // Launched once it has saved the client identifier it made.
        const QString settings = home.filePath("config/orvix-view/defaults.json");
        ASSERT_TRUE(TestSupport::waitUntil([&] {
            return program.state() == QProcess::NotRunning || !savedIdentifier(settings).isEmpty();
        }));
        ASSERT_EQ(program.state(), QProcess::Running) << program.errorString().toStdString();
        const QString identifier = savedIdentifier(settings);
        ASSERT_EQ(::kill(pid_t(program.processId()), signal), 0);
        ASSERT_TRUE(program.waitForFinished(TestSupport::patienceMs));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_EQ(savedIdentifier(settings), identifier);
    }
}
