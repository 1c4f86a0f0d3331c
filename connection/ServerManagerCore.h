#pragma once

#include "connection/SocketError.h"

#include <optional>

class ServerCore;
class UserDefaults;

// Hears every connection event of every server. The interface side overrides each event, does its work and
// calls the base version, which holds what the model itself does about the event.
class ServerManagerCore {
public:
    explicit ServerManagerCore(UserDefaults& defaults);
    virtual ~ServerManagerCore() = default;
    ServerManagerCore(const ServerManagerCore&) = delete;
    ServerManagerCore& operator=(const ServerManagerCore&) = delete;

    // Where this client's identifier and the servers' preferences live.
    UserDefaults& userDefaults() const { return m_defaults; }

    virtual void selectServer(ServerCore* server);

    // The server's failedToConnect and disconnected.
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
    // The server's cleanup.
    virtual void serverDidEject(ServerCore* server);
    virtual void serversUpdated();

private:
    UserDefaults& m_defaults;
};
