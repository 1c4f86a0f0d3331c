#pragma once

#include "connection/RemoteConnectionOVS.h"
#include "connection/ServerCore.h"
#include "connection/ServerManagerCore.h"
#include "platform/UserDefaults.h"

#include <QSet>
#include <QStringList>

#include <functional>

// A manager that writes down every event it hears, then does what the model does about it.
class RecordingManager : public ServerManagerCore {
public:
    using ServerManagerCore::ServerManagerCore;

    QStringList events;
    // The server's connection status at each event.
    QList<qint64> statuses;
    std::optional<SocketError> lastError;
    QList<double> progress;
    // Runs after each event is written down, to act as the interface side would.
    std::function<void(const QString& event, ServerCore* server)> hook;

    bool saw(const QString& event) const { return events.contains(event); }

    void serverFailedToReconnect(ServerCore* server) override;
    void serverDisconnectedWithError(ServerCore* server, const std::optional<SocketError>& error) override;
    void serverWillReconnect(ServerCore* server) override;
    void serverFailedToConnect(ServerCore* server) override;
    void serverRequestedAuthorization(ServerCore* server) override;
    void serverRejectedAuthorization(ServerCore* server) override;
    void serverAcceptedAuthorization(ServerCore* server) override;
    void serverDidConnect(ServerCore* server) override;
    void serverReadFirstSetPercentage(ServerCore* server, double fraction) override;
    void serverDidEject(ServerCore* server) override;

private:
    void record(const QString& event, ServerCore* server);
};

// A server as the interface side would be, without panels: it can leave collectors out and writes down
// the hooks the connection calls.
class TestServer : public ServerCore {
public:
    TestServer(const QVariantMap& settings, ServerManagerCore* manager);

    QSet<QString> disabledTypes;
    QStringList hooks;
    int fetchedDataCount = 0;
    // Runs after a collector's children change is written down, as a panel's work would, at once or handed
    // over to the reply step.
    std::function<void(StatCollector*)> childrenChangedWork;

    bool isCollectorDisabled(const StatCollector* collector) const override;
    void fetchedData() override;
    void gotFirstDataSet() override;
    void failedToConnect() override;
    void gotPlatform() override;
    void connecting() override;
    void updateModelIcon() override;
    void collectorChildrenChanged(StatCollector* collector) override;
    void dataUpdateComplete() override;
};

// Settings of a hand-entered server.
QVariantMap manualSettings(const QString& address = "127.0.0.1", qint64 port = 5109, bool sslBypass = false);
