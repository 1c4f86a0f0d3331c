#pragma once

#include "connection/ConnectionTimings.h"

#include <QDBusConnection>

class OVSVersionChecker;
class OVSXPCConnection;
class UserDefaults;

// What the program reaches beyond itself: its settings, the buses, the update server and the local agent,
// and how long each step of a connection may take. The program runs with the machine's own; tests make
// their own, so that nothing of theirs leaves the machine.
struct AppEnvironment {
    UserDefaults* defaults = nullptr;
    QDBusConnection systemBus{QString()};
    QDBusConnection sessionBus{QString()};
    OVSVersionChecker* versionChecker = nullptr;
    OVSXPCConnection* agentLink = nullptr;
    ConnectionTimings timings;

    // The user's settings, the system and session buses, the update server and the agent on this computer.
    static AppEnvironment machine();
};
