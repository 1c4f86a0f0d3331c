#pragma once

#include "connection/ConnectionTimings.h"

#include <QDBusConnection>

class CloudDatabase;
class NotificationCenter;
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
    // The private cloud database that mirrors the servers, and the notifications that settings post.
    CloudDatabase* cloudDatabase = nullptr;
    NotificationCenter* notifications = nullptr;
    ConnectionTimings timings;

    // The user's settings, the system and session buses, the update server, the agent on this computer and
    // the user's cloud folder.
    static AppEnvironment machine();
};
