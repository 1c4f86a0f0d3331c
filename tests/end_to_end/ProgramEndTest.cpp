// The program as its entry point runs it, ended by a signal as a logout, `kill` or a closed terminal ends
// it: it ends as when its window closes and exits normally, its settings whole.
#include "HeldOpens.h"
#include "ProgramProfile.h"
#include "TestSupport.h"

#include <QFile>
#include <QProcess>

#include <atomic>
#include <csignal>
#include <gtest/gtest.h>

namespace {

void expectEndedNormally(QProcess& program) {
    ASSERT_TRUE(program.waitForFinished(TestSupport::patienceMs));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

// The signals that the process ignores, as the system tells them: bit n - 1 for signal n.
quint64 ignoredSignals(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray field = "SigIgn:";
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().toULongLong(nullptr, 16);
    return 0;
}

} // namespace

TEST(ProgramEnd, ASignalToEndEndsTheProgramAsClosingItsWindowDoes) {
    if (!ProgramProfile::ownNetworkPossible())
        GTEST_SKIP() << "no network namespace of the test's own can be made here";
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        const ProgramProfile profile;
        QProcess program;
        profile.start(program);
        const QString identifier = profile.waitForLaunch(program);
        ASSERT_FALSE(identifier.isEmpty()) << program.errorString().toStdString();
        ASSERT_EQ(::kill(pid_t(program.processId()), signal), 0);
        expectEndedNormally(program);
        EXPECT_EQ(profile.saved("uuid"), identifier);
    }
}

// A logout sends SIGTERM and then SIGHUP; an impatient user presses Ctrl-C twice. The window's place, taken
// at the start and saved only once the program ends, must not be lost to the second signal.
TEST(ProgramEnd, FromTheFirstSignalToEndOnFurtherOnesChangeNothingAndTheEndSavesTheLastChange) {
    if (!ProgramProfile::ownNetworkPossible())
        GTEST_SKIP() << "no network namespace of the test's own can be made here";
    const struct {
        int first;
        int second;
    } cases[] = {{SIGTERM, SIGHUP}, {SIGINT, SIGINT}};
    for (const auto& order : cases) {
        SCOPED_TRACE(std::string(strsignal(order.first)) + " then " + strsignal(order.second));
        const ProgramProfile profile;
        // Known to the program already: its launch saves nothing, and the window's place is not saved yet.
        TestSupport::writeFiles(profile.settingsFolder(), {{"defaults.json", R"({"uuid": "U"})"}});
        {
            // The settings read at the start get the first signal, before the window is placed; every save
            // after it, each made during the end, gets the second.
            std::atomic<int> opens = 0;
            const HeldOpens held(profile.settingsFolder(), false, [&](const HeldOpens::Opened& opened) {
                ::kill(opened.opener, opens++ == 0 ? order.first : order.second);
            });
            if (!held.failure().isEmpty())
                GTEST_SKIP() << held.failure().toStdString();
            QProcess program;
            profile.start(program);
            expectEndedNormally(program);
            EXPECT_GE(opens, 2) << "the end saved nothing";
        }
        EXPECT_EQ(profile.saved("uuid"), "U");
        EXPECT_FALSE(profile.saved("Window Frame orvix").isEmpty()) << "the window's place was lost";
    }
}

// Started by `nohup`, or as a script's job in the background, the program finds SIGHUP or SIGINT ignored:
// it must not end by them.
TEST(ProgramEnd, ASignalIgnoredWhenTheProgramStartsStaysIgnored) {
    if (!ProgramProfile::ownNetworkPossible())
        GTEST_SKIP() << "no network namespace of the test's own can be made here";
    for (const int ignored : {SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(ignored));
        const ProgramProfile profile;
        QProcess program;
        program.setChildProcessModifier([ignored] { std::signal(ignored, SIG_IGN); });
        profile.start(program);
        const QString identifier = profile.waitForLaunch(program);
        ASSERT_FALSE(identifier.isEmpty()) << program.errorString().toStdString();
        // The system drops a signal that is ignored, whenever it comes.
        EXPECT_TRUE(ignoredSignals(program.processId()) & (quint64(1) << (ignored - 1)));
        ASSERT_EQ(::kill(pid_t(program.processId()), ignored), 0);

        ASSERT_EQ(::kill(pid_t(program.processId()), SIGTERM), 0);
        expectEndedNormally(program);
        EXPECT_EQ(profile.saved("uuid"), identifier);
    }
}
