// The program against agents that misbehave: for each case, in a process of its own, the resident memory
// that the case added at its peak, the longest time the event loop did not run and the longest the session
// went without fresh data, beside the goals, and, where the session is connected at the end, the time to
// build a fetch request that asks every collector. On a quiet machine, or beside a load of busy processes
// (stress-ng), everything on a few CPUs if asked.
#include "CaseRun.h"
#include "HostileCases.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QProcess>

#include <cstdio>
#include <sched.h>

namespace {

constexpr qint64 memoryGoalMiB = 256;
constexpr double requestGoalMs = 10;
constexpr double fetchWaitGoalS = 10;
// A record that a sync tool brings reaches the server list within this, however busy the folder is.
constexpr double mergeWaitGoalS = 2;
// An edit of a server reaches its record file within this, however many records the folder holds.
constexpr double editWaitGoalS = 1;
constexpr std::chrono::seconds defaultLength{20};

struct Options {
    QString oneCase;
    QStringList cases;
    // For every case when given; else each case's own length, or the default.
    std::optional<std::chrono::seconds> length;
    int load = 0;
    QString cpus;

    std::chrono::seconds lengthOf(const HostileCase& hostile) const {
        return length.value_or(hostile.length.count() > 0 ? hostile.length : defaultLength);
    }
};

Options parseOptions(const QApplication& app) {
    QCommandLineParser parser;
    parser.addOptions(
        {{"case", "Run this case in this process and print its result line.", "name"},
         {"cases", "Run only these cases (comma-separated).", "names"},
         {"seconds", "Seconds each case runs from the click on the server (20, or the case's own).", "s"},
         {"load", "Runs stress-ng with this many CPU workers beside the cases.", "workers"},
         {"pin", "Runs everything (cases, agents, load) on these CPUs, as in 0,1.", "cpus"}});
    parser.addHelpOption();
    parser.process(app);
    Options options;
    options.oneCase = parser.value("case");
    if (parser.isSet("cases"))
        options.cases = parser.value("cases").split(',', Qt::SkipEmptyParts);
    if (parser.isSet("seconds"))
        options.length = std::chrono::seconds(std::max(1, parser.value("seconds").toInt()));
    options.load = std::max(0, parser.value("load").toInt());
    options.cpus = parser.value("pin");
    return options;
}

// This process and all it starts from now on run on those CPUs only.
bool pinTo(const QString& cpus) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const QString& cpu : cpus.split(',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int index = cpu.trimmed().toInt(&ok);
        if (!ok || index < 0 || index >= CPU_SETSIZE)
            return false;
        CPU_SET(index, &set);
    }
    return CPU_COUNT(&set) > 0 && sched_setaffinity(0, sizeof(set), &set) == 0;
}

QString conditions(const Options& options) {
    QString text = options.load > 0 ? QStringLiteral("beside stress-ng --cpu %1").arg(options.load)
                                    : QStringLiteral("on a quiet machine");
    if (!options.cpus.isEmpty())
        text += QStringLiteral(", all of it on CPUs %1").arg(options.cpus);
    return text;
}

const char* mark(bool met) {
    return met ? "ok" : "MISSED";
}

// The longest wait in seconds, with what was counted and whether it met the goal; "-" when nothing was waited
// for.
QString waitText(qint64 longestMs, const QString& counted, double goalS) {
    if (longestMs < 0)
        return QStringLiteral("-");
    const double seconds = double(longestMs) / 1000.0;
    return QStringLiteral("%1 (%2) %3").arg(seconds, 0, 'f', 2).arg(counted).arg(mark(seconds <= goalS));
}

void printRow(const HostileCase& hostile, const CaseMeasurement& m) {
    const double peakMiB = double(m.peakAddedKiB) / 1024.0;
    const bool blockMet = m.longestBlockMs <= hostile.blockGoal.count();
    QString request = QStringLiteral("-");
    if (m.requestMs >= 0) {
        request = QString::number(m.requestMs, 'f', 2);
        if (hostile.requestGoal)
            request += QStringLiteral(" (<%1) %2").arg(requestGoalMs).arg(mark(m.requestMs < requestGoalMs));
    }
    QString wait = QStringLiteral("-");
    if (m.longestFetchWaitMs >= 0) {
        const double seconds = double(m.longestFetchWaitMs) / 1000.0;
        wait = QString::number(seconds, 'f', 1) + QStringLiteral(" (%1)").arg(m.fetches);
        if (hostile.fetchGoal)
            wait += QStringLiteral(" %1").arg(mark(seconds <= fetchWaitGoalS));
    } else if (hostile.fetchGoal) {
        wait += QStringLiteral(" ") + mark(false);
    }
    QString cpu = QString::number(double(m.cpuMs) / 1000.0, 'f', 2);
    if (hostile.cpuGoal.count() > 0)
        cpu += QStringLiteral(" (<=%1) %2")
                   .arg(double(hostile.cpuGoal.count()) / 1000.0, 0, 'f', 2)
                   .arg(mark(m.cpuMs <= hostile.cpuGoal.count()));
    const QString merge =
        waitText(m.longestMergeWaitMs, QStringLiteral("%1/%2").arg(m.recordsMerged).arg(m.recordsWritten),
                 mergeWaitGoalS);
    const QString edit = waitText(m.longestEditWaitMs, QString::number(m.edits), editWaitGoalS);
    QString end = QString::number(double(m.endMs) / 1000.0, 'f', 2);
    if (hostile.endGoal.count() > 0)
        end += QStringLiteral(" (<=%1) %2")
                   .arg(double(hostile.endGoal.count()) / 1000.0, 0, 'f', 1)
                   .arg(mark(m.endMs <= hostile.endGoal.count()));
    std::printf("%-26s %8.1f %-6s %7lld (<=%4lld) %-6s %4d  %-16s %-18s %-18s %-18s %-14s %-16s %7lld  %s\n",
                qPrintable(hostile.name), peakMiB, mark(peakMiB <= memoryGoalMiB),
                static_cast<long long>(m.longestBlockMs), static_cast<long long>(hostile.blockGoal.count()),
                mark(blockMet), m.blocksOverGoal, qPrintable(wait), qPrintable(request), qPrintable(cpu),
                qPrintable(merge), qPrintable(edit), qPrintable(end), static_cast<long long>(m.items),
                qPrintable(m.status));
    std::fflush(stdout);
}

// Each case in a process of its own: the peak of resident memory starts from that process's own.
bool runInChild(const HostileCase& hostile, std::chrono::seconds length) {
    QProcess child;
    child.setStandardErrorFile(QProcess::nullDevice());
    child.start(QCoreApplication::applicationFilePath(),
                {"--case", hostile.name, "--seconds", QString::number(length.count())});
    const int patience = int(length.count() + 300) * 1000;
    if (!child.waitForFinished(patience)) {
        child.kill();
        child.waitForFinished();
    }
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        if (const std::optional<CaseMeasurement> m = CaseMeasurement::fromLine(QString::fromUtf8(line))) {
            printRow(hostile, *m);
            return true;
        }
    }
    std::printf("%-26s failed (exit %d); run it alone with --case \"%s\"\n", qPrintable(hostile.name),
                child.exitCode(), qPrintable(hostile.name));
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Options options = parseOptions(app);

    if (!options.oneCase.isEmpty()) {
        const HostileCase* hostile = HostileCase::named(options.oneCase);
        if (!hostile) {
            std::fprintf(stderr, "no case named \"%s\"\n", qPrintable(options.oneCase));
            return 2;
        }
        QString error;
        const std::optional<CaseMeasurement> m = runCase(*hostile, options.lengthOf(*hostile), error);
        if (!m) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        std::printf("%s\n", qPrintable(m->toLine()));
        return 0;
    }

    if (!options.cpus.isEmpty() && !pinTo(options.cpus)) {
        std::fprintf(stderr, "cannot run on CPUs \"%s\"\n", qPrintable(options.cpus));
        return 2;
    }
    QProcess load;
    if (options.load > 0) {
        load.start(QStringLiteral("stress-ng"), {"--cpu", QString::number(options.load), "--quiet"});
        if (!load.waitForStarted()) {
            std::fprintf(stderr, "cannot start stress-ng (scripts/setup installs it)\n");
            return 2;
        }
    }
    const QString length = options.length
                               ? QStringLiteral("%1 s").arg(options.length->count())
                               : QStringLiteral("%1 s (or the case's own length)").arg(defaultLength.count());
    std::printf(
        "Each case: one process, the agent's server shown with every panel large, %s from the click on its "
        "row, %s.\nGoals: peak memory added <= %lld MiB; event loop never blocked longer than the goal; "
        "where "
        "the agent answers every fetch in full, fresh data at least every %.0f s (wait, with the fresh data "
        "counted); with 10,000 items in every collector a fetch request in under %.0f ms; where a case sets "
        "one, processor time within its goal (cpu s); where a sync tool brings records throughout, each "
        "record's server in the list within %.0f s of its writing (merge, with the records merged of those "
        "written); where the user edits a server of the cloud folder, each edit in its record file within "
        "%.0f s "
        "(edit, with the edits made); where a case sets one, the program ended within its goal after the "
        "case "
        "(end s).\n\n",
        qPrintable(length), qPrintable(conditions(options)), static_cast<long long>(memoryGoalMiB),
        fetchWaitGoalS, requestGoalMs, mergeWaitGoalS, editWaitGoalS);
    std::printf("%-26s %8s %-6s %17s %-6s %4s  %-16s %-18s %-18s %-18s %-14s %-16s %7s  %s\n", "case",
                "peak MiB", "", "longest block ms", "", ">goal", "wait s", "request ms", "cpu s", "merge s",
                "edit s", "end s", "items", "status at the end");
    bool allRan = true;
    for (const HostileCase& hostile : HostileCase::all()) {
        if (options.cases.isEmpty() || options.cases.contains(hostile.name))
            allRan = runInChild(hostile, options.lengthOf(hostile)) && allRan;
    }
    if (load.state() != QProcess::NotRunning) {
        load.terminate();
        load.waitForFinished();
    }
    return allRan ? 0 : 1;
}
