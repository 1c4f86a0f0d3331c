#pragma once

#include "connection/BonjourManager.h"
#include "connection/BonjourManagerDelegate.h"
#include "connection/SocketError.h"

#include <QList>
#include <QUuid>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ServerCore;
class UserDefaults;

// The list of servers: those entered by hand, kept in the settings under "servers", and those Bonjour finds;
// the active servers with the selected one among them; this client's identifier. It hears every connection
// event of every server. The interface side derives from it: it makes the servers (makeServer), overrides
// the events, does its work and calls the base version, which holds what the model itself does.
class ServerManagerCore : public BonjourManagerDelegate {
public:
    // Made when a client identifier is missing; a null one stands for none to be had.
    using UuidSource = std::function<QUuid()>;

    explicit ServerManagerCore(UserDefaults& defaults);
    ~ServerManagerCore() override;
    ServerManagerCore(const ServerManagerCore&) = delete;
    ServerManagerCore& operator=(const ServerManagerCore&) = delete;

    // Where the servers, this client's identifier and the servers' preferences live.
    UserDefaults& userDefaults() const { return m_defaults; }

    // This client's identifier "uuid": made and saved when missing, a random UUID or, when none can be
    // made, the MD5 of the time.
    static void loadUUID(UserDefaults& defaults, const UuidSource& source = &QUuid::createUuid);

    // Every server, in the order of the sort comparator.
    QList<ServerCore*> connections() const;
    // The active-server records: "uuid" (or "bonjour-uuid" for a Bonjour server) and "selected".
    QVariantList& activeServers() { return m_activeServers; }
    const QVariantList& activeServers() const { return m_activeServers; }
    BonjourManager& bonjour() { return *m_bonjour; }

    // The saved servers.
    // A server for every record of "servers" whose "uuid" has none yet.
    void loadServers();
    ServerCore* loadServerWithDetails(const QVariantMap& settings);
    void addedServer();
    void sortServers();
    // Saves a new record and makes its server; a record of a server held already updates it.
    void addServerWithSettings(const QVariantMap& settings);
    void updateServerWithSettings(const QVariantMap& settings);
    // Newer settings change the server and are written over its stored record.
    void updateServer(ServerCore* server, const QVariantMap& settings);
    void saveServer(ServerCore* server, const QVariantMap& settings);
    // Removes every stored record of the identifier and the server, and remembers it in "deletedServers".
    virtual void removeServerWithUUID(const QString& uuid);
    ServerCore* serverWithUUID(const QString& uuid) const;
    void disconnectAllServers();

    // Bonjour servers.
    void startBonjour();
    // Stops browsing and removes every Bonjour server.
    void stopBonjour();
    ServerCore* serverWithBonjourService(const BonjourService& service) const;
    // Adds the server of the service, or refreshes the one of the same service name, and connects it
    // again when it is active.
    void addBonjourServerWithService(const BonjourService& service) override;
    void setModelOfBonjourServer(const BonjourService& service, const QString& model) override;
    void removeServerWithBonjourService(const BonjourService& service) override;

    // Active servers.
    // The server of the selected record, or none.
    ServerCore* activeServer() const;
    virtual void addActiveServer(ServerCore* server);
    virtual void removeActiveServer(ServerCore* server);
    // Makes the server the selected active one and replays the event of where its connection stands;
    // only an idle server is connected anew.
    virtual void selectServer(ServerCore* server);
    void sendPasscode(const QString& passcode);

    // Connection events.
    // The server's failedToConnect and disconnected; its active record goes.
    virtual void serverFailedToReconnect(ServerCore* server);
    // The server's cleanup. The server's state still tells what it was doing when the connection was lost.
    virtual void serverDisconnectedWithError(ServerCore* server, const std::optional<SocketError>& error);
    virtual void serverWillReconnect(ServerCore* server);
    // As serverFailedToReconnect.
    virtual void serverFailedToConnect(ServerCore* server);
    virtual void serverWillConnect(ServerCore* server);
    virtual void serverRequestedAuthorization(ServerCore* server);
    virtual void serverRejectedAuthorization(ServerCore* server);
    virtual void serverAcceptedAuthorization(ServerCore* server);
    virtual void serverDidConnect(ServerCore* server);
    virtual void serverDidDisconnect(ServerCore* server);
    // Progress of the first data set, 0 to 1.
    virtual void serverReadFirstSetPercentage(ServerCore* server, double fraction);
    // The server's active record goes, then its cleanup.
    virtual void serverDidEject(ServerCore* server);
    // The list changed.
    virtual void serversUpdated();

protected:
    // Every server is made here: a manual one from its settings record, a Bonjour one from {"service": the
    // resolved BonjourService}. The interface side makes its own servers; the core makes plain ones.
    virtual std::unique_ptr<ServerCore> makeServer(const QVariantMap& settings);

private:
    QString activeRecordKey(const ServerCore* server) const;
    qsizetype activeRecordIndex(const ServerCore* server) const;
    void dropServer(ServerCore* server);

    UserDefaults& m_defaults;
    std::vector<std::unique_ptr<ServerCore>> m_connections;
    QVariantList m_activeServers;
    std::unique_ptr<BonjourManager> m_bonjour;
};
