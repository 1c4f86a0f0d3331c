#include "connection/ServerManagerCore.h"

#include "connection/ServerCore.h"

ServerManagerCore::ServerManagerCore(UserDefaults& defaults) : m_defaults(defaults) {}

void ServerManagerCore::selectServer(ServerCore* server) {
    (void)server;
}

void ServerManagerCore::serverFailedToReconnect(ServerCore* server) {
    server->failedToConnect();
    server->disconnected();
}

void ServerManagerCore::serverDisconnectedWithError(ServerCore* server,
                                                    const std::optional<SocketError>& error) {
    (void)error;
    server->cleanup();
}

void ServerManagerCore::serverWillReconnect(ServerCore* server) {
    (void)server;
}

void ServerManagerCore::serverFailedToConnect(ServerCore* server) {
    ServerManagerCore::serverFailedToReconnect(server);
}

void ServerManagerCore::serverWillConnect(ServerCore* server) {
    (void)server;
}

void ServerManagerCore::serverRequestedAuthorization(ServerCore* server) {
    (void)server;
}

void ServerManagerCore::serverRejectedAuthorization(ServerCore* server) {
    (void)server;
}

void ServerManagerCore::serverAcceptedAuthorization(ServerCore* server) {
    (void)server;
}

void ServerManagerCore::serverDidConnect(ServerCore* server) {
    (void)server;
}

void ServerManagerCore::serverDidDisconnect(ServerCore* server) {
    (void)server;
}

void ServerManagerCore::serverReadFirstSetPercentage(ServerCore* server, double fraction) {
    (void)server, (void)fraction;
}

void ServerManagerCore::serverDidEject(ServerCore* server) {
    server->cleanup();
}

void ServerManagerCore::serversUpdated() {}
