#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <vector>

// The agents that the hostile benchmark sets against the program: a well-behaved one for reference, then one
// for each of the simulator's faults, and replies at the read limit; then a well-behaved agent beside
// hostile profiles (settings file, cloud folder).
struct HostileCase {
    QString name;
    QStringList simulatorArguments;
    // The longest the event loop may go without running.
    std::chrono::milliseconds blockGoal{1000};
    // Whether the goal for building a fetch request applies: many items in every collector.
    bool requestGoal = false;
    // The list page that the case opens once connected, of the network, disks, disk activity or sensors
    // panel; none when empty.
    QString page{};
    // Writes the files of the profile folder before the program starts. A case that has it is measured from
    // the program's start: memory from before the settings are read, the event loop from the window's
    // showing.
    std::function<void(const QString& profile)> prepareProfile = nullptr;
    // How long the case runs; the benchmark's length when zero.
    std::chrono::seconds length{0};
    // Whether the goal of fresh data throughout applies: the agent answers every fetch in full.
    bool fetchGoal = false;
    // Whether the agent's server is clicked; a case that measures what the profile alone costs leaves it be,
    // and is measured from where the click would be.
    bool showsServer = true;
    // The most processor time the whole program may take over the case; none when zero.
    std::chrono::milliseconds cpuGoal{0};
    // Whether a sync tool keeps bringing new records into the cloud folder throughout (CloudWriter).
    bool cloudWrites = false;
    // Whether the user edits a server of the cloud folder every two seconds once it is in the list
    // (CloudEditor).
    bool cloudEdits = false;
    // Records that arrive in the cloud folder at once, a third into the case, and as many again just before
    // its end; none when zero.
    int cloudBurst = 0;
    // The longest the program may take to end after the case, as its quit ends it; none when zero.
    std::chrono::milliseconds endGoal{0};

    static const std::vector<HostileCase>& all();
    static const HostileCase* named(const QString& name);
};
