#include "CaseRun.h"

#include "CloudEditor.h"
#include "CloudWriter.h"
#include "EventLoopProbe.h"
#include "FetchProbe.h"
#include "HostileProfiles.h"
#include "ProcessCpu.h"
#include "ProcessStatus.h"
#include "connection/OrvixCloudManager.h"
#include "connection/RemoteConnectionOVS.h"
#include "connection/ServerRecord.h"
#include "kit/ZADWindow.h"
#include "panels/Server.h"
#include "panels/StatInterfaceDiskActivity.h"
#include "panels/StatInterfaceDisks.h"
#include "panels/StatInterfaceNetwork.h"
#include "panels/StatInterfaceSensors.h"
#include "platform/CloudDatabase.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "shell/AppDelegate.h"
#include "shell/AppEnvironment.h"
#include "shell/OrvixViewController.h"
#include "shell/ServerManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <thread>
#include <tuple>
#include <vector>

namespace {

const QString serverUUID = QStringLiteral("hostile");

// Starts VmHWM again from the resident memory of now.
bool resetPeak() {
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

void runFor(std::chrono::milliseconds length) {
    QEventLoop loop;
    QTimer::singleShot(length, &loop, &QEventLoop::quit);
    loop.exec();
}

// The simulator's port, once it listens; 0 when it does not.
quint16 startSimulator(QProcess& simulator, const QStringList& arguments) {
    simulator.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    simulator.start(QStringLiteral(ORVIX_SIMULATOR_PATH),
                    QStringList{"--port", "0", "--name", "Hostile Agent"} + arguments);
    const QRegularExpression portPattern(QStringLiteral(" port (\\d+)"));
    while (simulator.waitForReadyRead(30000)) {
        while (simulator.canReadLine()) {
            const QRegularExpressionMatch match = portPattern.match(QString::fromUtf8(simulator.readLine()));
            if (match.hasMatch())
                return quint16(match.captured(1).toUInt());
        }
    }
    return 0;
}

// The longest of a few builds of the fetch request, every collector due as after a pause; what a build
// changes is put back, so that the session goes on as it would have.
double requestMilliseconds(Server& server) {
    double longest = 0;
    for (int i = 0; i < 5; ++i) {
        std::vector<std::tuple<StatCollector*, bool, double>> saved;
        for (const auto& [type, collector] : server.statCollectors()) {
            saved.emplace_back(collector.get(), collector->needsUpdate, collector->nextUpdate);
            collector->needsUpdate = true;
        }
        QElapsedTimer timer;
        timer.start();
        const QByteArray request = server.connection()->fetchData();
        longest = std::max(longest, double(timer.nsecsElapsed()) / 1e6);
        for (const auto& [collector, needsUpdate, nextUpdate] : saved) {
            collector->needsUpdate = needsUpdate;
            collector->nextUpdate = nextUpdate;
        }
    }
    return longest;
}

// The list page of the panel as a tap on its tile opens it: every interface, volume, disk or sensor.
void openListPage(Server& server, const QString& panel) {
    StatInterface* shown = server.interfaceWithKey(panel);
    if (auto* network = dynamic_cast<StatInterfaceNetwork*>(shown))
        network->selectIntermediatePage();
    else if (auto* disks = dynamic_cast<StatInterfaceDisks*>(shown))
        disks->selectDiskList();
    else if (auto* activity = dynamic_cast<StatInterfaceDiskActivity*>(shown))
        activity->selectDetails();
    else if (auto* sensors = dynamic_cast<StatInterfaceSensors*>(shown))
        sensors->selectDetails();
}

qint64 itemsHeld(Server& server) {
    qint64 items = 0;
    for (const auto& [type, collector] : server.statCollectors())
        items += qint64(collector->items().size());
    return items;
}

} // namespace

std::optional<CaseMeasurement> runCase(const HostileCase& hostile, std::chrono::seconds length,
                                       QString& error) {
    QProcess simulator;
    const quint16 port = startSimulator(simulator, hostile.simulatorArguments);
    if (port == 0) {
        error = QStringLiteral("the simulator did not start");
        return std::nullopt;
    }

    QTemporaryDir folder;
    const bool fromStart = bool(hostile.prepareProfile);
    if (fromStart)
        hostile.prepareProfile(folder.path());
    EventLoopProbe probe;
    qint64 baseline = statusKiB("VmRSS");
    if (fromStart && !resetPeak()) {
        error = QStringLiteral("cannot reset the peak of resident memory (/proc/self/clear_refs)");
        return std::nullopt;
    }
    auto defaults = std::make_unique<UserDefaults>(folder.filePath(QStringLiteral("defaults.json")));
    defaults->setObject(QVariantList{QVariantMap{{"uuid", serverUUID},
                                                 {"name", "Hostile Agent"},
                                                 {"address", "127.0.0.1"},
                                                 {"port", QString::number(port)},
                                                 {"lastupdate", "1.0"},
                                                 {"ssl_bypass", false}}},
                        QStringLiteral("servers"));
    // Every panel large: each shows its live graph, so that every reply is drawn.
    QVariantMap large;
    for (const char* key : {"cpu", "memory", "load", "uptime", "network", "activity", "sensors", "disks"})
        large.insert(QString::fromLatin1(key), 2);
    defaults->setObject(large, QStringLiteral("Display-Modes"));
    auto cloud = std::make_unique<CloudDatabase>(folder.filePath(QStringLiteral("cloud")),
                                                 CloudDatabase::standardPushDelay, &ServerRecord::summary);
    NotificationCenter notifications;
    AppEnvironment environment;
    environment.defaults = defaults.get();
    environment.cloudDatabase = cloud.get();
    environment.notifications = &notifications;

    AppDelegate::initialize(*defaults, true);
    auto delegate = std::make_unique<AppDelegate>(environment);
    delegate->applicationWillFinishLaunching();
    delegate->applicationDidFinishLaunching();
    delegate->window()->show();
    if (fromStart)
        probe.start();
    runFor(std::chrono::seconds(2));
    auto* server =
        dynamic_cast<Server*>(delegate->viewController()->serverManager()->serverWithUUID(serverUUID));
    if (!server) {
        error = QStringLiteral("the program has no server for the agent");
        return std::nullopt;
    }

    if (!fromStart) {
        baseline = statusKiB("VmRSS");
        if (!resetPeak()) {
            error = QStringLiteral("cannot reset the peak of resident memory (/proc/self/clear_refs)");
            return std::nullopt;
        }
        probe.start();
    }
    FetchProbe fetches(*server);
    fetches.start();
    CloudWriter cloudWriter(folder.filePath(QStringLiteral("cloud")),
                            *delegate->viewController()->serverManager());
    if (hostile.cloudWrites)
        cloudWriter.start();
    CloudEditor cloudEditor(HostileProfiles::cloudRecordPath(folder.path(), 0),
                            HostileProfiles::cloudServerUUID(0), *delegate->viewController()->serverManager(),
                            *delegate->cloudManager());
    if (hostile.cloudEdits)
        cloudEditor.start();
    // Written on threads of their own, as by another program: the window's loop is measured, not the writing.
    std::vector<std::thread> bursts;
    const auto burstAt = [&](std::chrono::milliseconds time, int first) {
        QTimer::singleShot(time, &probe, [&bursts, &folder, first, count = hostile.cloudBurst] {
            bursts.emplace_back(
                [&folder, first, count] { HostileProfiles::arrivingRecords(folder.path(), first, count); });
        });
    };
    if (hostile.cloudBurst > 0) {
        burstAt(length / 3, 0);
        burstAt(length - std::chrono::milliseconds(400), hostile.cloudBurst);
    }
    const double cpuAtStart = processCpuSeconds(QCoreApplication::applicationPid());
    if (hostile.showsServer)
        QTest::mouseClick(server->sourceListItem(), Qt::LeftButton);
    QElapsedTimer elapsed;
    elapsed.start();
    if (!hostile.page.isEmpty()) {
        // Its panel comes with the first data set.
        while (server->connectionStatus != 10 && std::chrono::milliseconds(elapsed.elapsed()) < length)
            runFor(std::chrono::milliseconds(50));
        openListPage(*server, hostile.page);
    }
    runFor(std::max(std::chrono::milliseconds(0), length - std::chrono::milliseconds(elapsed.elapsed())));
    probe.stop();
    fetches.stop();
    cloudWriter.stop();
    cloudEditor.stop();
    const auto cpuMs = qint64((processCpuSeconds(QCoreApplication::applicationPid()) - cpuAtStart) * 1000);

    CaseMeasurement measurement;
    measurement.peakAddedKiB = statusKiB("VmHWM") - baseline;
    measurement.longestBlockMs = probe.longestBlock().count();
    measurement.blocksOverGoal = probe.blocksOver(hostile.blockGoal);
    measurement.longestFetchWaitMs = fetches.longestWait().count();
    measurement.fetches = fetches.updates();
    measurement.cpuMs = cpuMs;
    measurement.longestMergeWaitMs = cloudWriter.longestWait().count();
    measurement.recordsMerged = cloudWriter.merged();
    measurement.recordsWritten = cloudWriter.written();
    measurement.longestEditWaitMs = cloudEditor.longestWait().count();
    measurement.edits = cloudEditor.edits();
    if (server->connectionStatus == 10)
        measurement.requestMs = requestMilliseconds(*server);
    measurement.items = itemsHeld(*server);
    measurement.status = server->detailedStatusDescription();
    server->silentEject();
    simulator.terminate();
    simulator.waitForFinished(5000);
    for (std::thread& burst : bursts)
        burst.join();
    // Ended as the program's quit ends it: the window and the servers, the cloud folder's worker, which
    // writes what was asked of it, and the settings, which write what is pending.
    QElapsedTimer ending;
    ending.start();
    delegate.reset();
    cloud.reset();
    defaults.reset();
    measurement.endMs = ending.elapsed();
    return measurement;
}
