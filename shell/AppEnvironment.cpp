/*
 * Gathers the process-wide shared objects and the two bus connections into one value to hand to
 * the interface. It stores bare addresses of singletons, so no environment owns them. The timings
 * are not touched and keep their default values.
 */
#include "shell/AppEnvironment.h"

#include "connection/AgentBusConnection.h"
#include "connection/OVSVersionChecker.h"
#include "connection/OVSXPCConnection.h"
#include "connection/OrvixCloudManager.h"
#include "platform/CloudDatabase.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

AppEnvironment AppEnvironment::machine() {
    AppEnvironment environment;
    environment.defaults = &UserDefaults::standardUserDefaults();
    environment.systemBus = QDBusConnection::systemBus();
    environment.sessionBus = QDBusConnection::sessionBus();
    environment.versionChecker = &OVSVersionChecker::sharedVersionChecker();
    environment.agentLink = &OVSXPCConnection::sharedXPCConnection();
    environment.cloudDatabase = &OrvixCloudManager::privateCloudDatabase();
    environment.notifications = &NotificationCenter::defaultCenter();
    return environment;
}
