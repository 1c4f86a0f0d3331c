/*
 * Stands in for the manager and the interface side of a server, and keeps a written trace that
 * tests compare. The manager's callbacks pass through record(), which stores the event and the
 * status and then runs the test's hook. Some of them go on to the base class afterwards, so the
 * hook sees the server before the model reacts. The server double notes its hooks in a list of its
 * own, or counts them in the case of fetched data.
 */
#include "ServerDoubles.h"

void RecordingManager::record(const QString& event, ServerCore* server) {
    events.append(event);
    // One status is added for each event recorded here, so the two lists grow together.
    statuses.append(server->connectionStatus);
    // The hook is optional and runs last, when the event can already be found in the list. It may
    // change the server, so nothing here uses the server after it.
    if (hook)
        hook(event, server);
}

void RecordingManager::serverFailedToReconnect(ServerCore* server) {
    record("failedToReconnect", server);
    ServerManagerCore::serverFailedToReconnect(server);
}

void RecordingManager::serverDisconnectedWithError(ServerCore* server,
                                                   const std::optional<SocketError>& error) {
    // Stored before the event is recorded, so a hook can already read it.
    lastError = error;
    // The status at which the connection was lost.
    record(QString("disconnected %1 status %2").arg(error ? "error" : "nil").arg(server->connectionStatus),
           server);
    ServerManagerCore::serverDisconnectedWithError(server, error);
}

// Recorded without a call to the base class.
void RecordingManager::serverWillReconnect(ServerCore* server) {
    record("willReconnect", server);
}

void RecordingManager::serverFailedToConnect(ServerCore* server) {
    record("failedToConnect", server);
    ServerManagerCore::serverFailedToConnect(server);
}

void RecordingManager::serverRequestedAuthorization(ServerCore* server) {
    record("requestedAuthorization", server);
}

void RecordingManager::serverRejectedAuthorization(ServerCore* server) {
    record("rejectedAuthorization", server);
}

void RecordingManager::serverAcceptedAuthorization(ServerCore* server) {
    record("acceptedAuthorization", server);
}

void RecordingManager::serverDidConnect(ServerCore* server) {
    record("didConnect", server);
}

void RecordingManager::serverReadFirstSetPercentage(ServerCore* server, double fraction) {
    progress.append(fraction);
    record("readFirstSetPercentage", server);
}

void RecordingManager::serverDidEject(ServerCore* server) {
    record("didEject", server);
    ServerManagerCore::serverDidEject(server);
}

TestServer::TestServer(const QVariantMap& settings, ServerManagerCore* manager)
    : ServerCore(settings, manager) {
    // Called here and not in the base constructor, because virtual calls made during base
    // construction would not reach the overrides of this class.
    setup();
}

bool TestServer::isCollectorDisabled(const StatCollector* collector) const {
    return disabledTypes.contains(collector->statType());
}

void TestServer::fetchedData() {
    ++fetchedDataCount;
}

void TestServer::gotFirstDataSet() {
    hooks.append("gotFirstDataSet");
}

void TestServer::failedToConnect() {
    hooks.append("failedToConnect");
}

void TestServer::gotPlatform() {
    hooks.append("gotPlatform");
}

void TestServer::connecting() {
    hooks.append("connecting");
}

void TestServer::updateModelIcon() {
    hooks.append("updateModelIcon");
}

void TestServer::collectorChildrenChanged(StatCollector* collector) {
    hooks.append("childrenChanged " + collector->statType());
    // The work is optional and runs after the note, so the trace has the change before anything
    // the work causes.
    if (childrenChangedWork)
        childrenChangedWork(collector);
}

void TestServer::dataUpdateComplete() {
    hooks.append("dataUpdateComplete");
}

QVariantMap manualSettings(const QString& address, qint64 port, bool sslBypass) {
    return {{"uuid", "8C1F6B2E-0000-4000-8000-000000000001"},
            {"name", "Test agent"},
            {"address", address},
            {"port", port},
            {"ssl_bypass", sslBypass},
            {"lastupdate", 1000.0}};
}
