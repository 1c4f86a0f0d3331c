/*
 * Keeps the list of watched servers, filled from saved records and from Bonjour services, together
 * with a list of active-server records that says which ones to connect to and which one is
 * selected. Settings changes reach the live server first and then its stored record. Raw server
 * pointers handed out here belong to the list, and a dropped server is deleted later through the
 * event loop. Active records refer to servers by identifier, so a record can outlast its server
 * and reconnect it when its Bonjour service appears again. The connection event handlers hold only
 * the bookkeeping the core needs, and several are empty.
 */
#include "connection/ServerManagerCore.h"

#include "connection/DeviceLog.h"
#include "connection/RemoteConnectionOVS.h"
#include "connection/ServerCore.h"
#include "connection/StringMD5.h"
#include "platform/UserDefaults.h"

#include <QDateTime>

#include <algorithm>

namespace {

const QString serversKey = "servers";
const QString deletedServersKey = "deletedServers";
const QString clientIdentifierKey = "uuid";
const QString sortOrderKey = "sort order";

// With "sort order" 0 one list by name, A to Z; otherwise the hand-entered servers first, each kind by
// name from Z to A. The setting is read at every comparison.
bool sortsBefore(const UserDefaults& defaults, const ServerCore* first, const ServerCore* second) {
    // Names differing only in case compare as 0, so neither goes before the other and the stable
    // sort leaves them in their present order.
    const int byName = first->name().compare(second->name(), Qt::CaseInsensitive);
    if (defaults.integerForKey(sortOrderKey) == 0)
        return byName < 0;
    // Compares the enum values: Manual is 0 and Bonjour is 1.
    if (first->type() != second->type())
        return first->type() < second->type();
    // For "Alpha" against "Beta" byName is negative, so this answers false and "Beta" comes first.
    return byName > 0;
}

} // namespace

ServerManagerCore::ServerManagerCore(UserDefaults& defaults)
    : m_defaults(defaults)
    , m_bonjour(std::make_unique<BonjourManager>(2, this)) {
    loadUUID(defaults);
}

ServerManagerCore::~ServerManagerCore() = default;

// Gives this client a lasting identifier on first run; a stored one is kept. The "uuid" key here
// is a top-level setting, separate from the "uuid" inside each server record.
void ServerManagerCore::loadUUID(UserDefaults& defaults, const UuidSource& source) {
    if (defaults.objectForKey(clientIdentifierKey).isValid())
        return;
    const QUuid uuid = source();
    // A null UUID from the source falls back to the MD5 of the current time in whole seconds:
    // 1700000000400 ms is hashed as the text "1700000000". Otherwise the UUID is stored in upper
    // case without braces.
    const QString identifier =
        uuid.isNull()
            ? StringMD5::MD5(QString::asprintf("%.0f", double(QDateTime::currentMSecsSinceEpoch()) / 1000.0))
            : uuid.toString(QUuid::WithoutBraces).toUpper();
    defaults.setObject(identifier, clientIdentifierKey);
}

// Returns a separate list of pointers, so a caller can drop servers while walking it without
// disturbing its own loop.
QList<ServerCore*> ServerManagerCore::connections() const {
    QList<ServerCore*> servers;
    for (const auto& server : m_connections)
        servers.append(server.get());
    return servers;
}

std::unique_ptr<ServerCore> ServerManagerCore::makeServer(const QVariantMap& settings) {
    auto server = std::make_unique<ServerCore>(settings, this);
    // setup() is virtual and therefore runs after the constructor; for a plain ServerCore there is
    // no subclass constructor to call it.
    server->setup();
    return server;
}

// Saved servers

void ServerManagerCore::loadServers() {
    for (const QVariant& entry : m_defaults.arrayForKey(serversKey)) {
        const QVariantMap settings = entry.toMap();
        // Of several records with the same identifier, only the first is loaded.
        const QString uuid = settings.value("uuid").toString();
        // A record without an identifier could be neither found nor removed again.
        if (!uuid.isEmpty() && !serverWithUUID(uuid))
            loadServerWithDetails(settings);
    }
    // Sorting once after the loop is enough, since loading only appends.
    addedServer();
}

// Appends without sorting, saving or announcing; callers do what they need of these. The returned
// pointer stays valid when the list is sorted, because only the owning pointers move.
ServerCore* ServerManagerCore::loadServerWithDetails(const QVariantMap& settings) {
    m_connections.push_back(makeServer(settings));
    return m_connections.back().get();
}

void ServerManagerCore::addedServer() {
    sortServers();
}

void ServerManagerCore::sortServers() {
    std::stable_sort(m_connections.begin(), m_connections.end(), [&](const auto& first, const auto& second) {
        return sortsBefore(m_defaults, first.get(), second.get());
    });
}

void ServerManagerCore::addServerWithSettings(const QVariantMap& settings) {
    // Adding a known identifier becomes an update, so neither the list nor the stored records gain
    // a second entry.
    if (ServerCore* known = serverWithUUID(settings.value("uuid").toString())) {
        updateServer(known, settings);
        return;
    }
    QVariantList servers = m_defaults.arrayForKey(serversKey);
    servers.append(settings);
    m_defaults.setObject(servers, serversKey);
    loadServerWithDetails(settings);
    addedServer();
    serversUpdated();
}

void ServerManagerCore::updateServerWithSettings(const QVariantMap& settings) {
    if (ServerCore* server = serverWithUUID(settings.value("uuid").toString()))
        updateServer(server, settings);
}

void ServerManagerCore::updateServer(ServerCore* server, const QVariantMap& settings) {
    // When nothing visible or connection-related changed, the order, the interface and the stored
    // record are all left as they are.
    if (!server->updateSettings(settings))
        return;
    sortServers();
    serversUpdated();
    saveServer(server, settings);
}

// Merges the settings into the first stored record with the server's identifier. A server without
// a stored record gets none here.
void ServerManagerCore::saveServer(ServerCore* server, const QVariantMap& settings) {
    QVariantList servers = m_defaults.arrayForKey(serversKey);
    for (QVariant& entry : servers) {
        QVariantMap stored = entry.toMap();
        if (stored.value("uuid").toString() != server->uuid())
            continue;
        // Overwrites the keys that are given and keeps the rest: a stored name "A" and port 80
        // merged with the name "B" gives "B" and port 80.
        stored.insert(settings);
        entry = stored;
        break;
    }
    m_defaults.setObject(servers, serversKey);
}

void ServerManagerCore::removeServerWithUUID(const QString& uuid) {
    QVariantList servers = m_defaults.arrayForKey(serversKey);
    servers.removeIf([&](const QVariant& entry) { return entry.toMap().value("uuid").toString() == uuid; });
    m_defaults.setObject(servers, serversKey);
    // The identifier is noted as deleted even when no loaded server has it.
    QVariantList deleted = m_defaults.arrayForKey(deletedServersKey);
    deleted.append(uuid);
    m_defaults.setObject(deleted, deletedServersKey);
    if (ServerCore* server = serverWithUUID(uuid)) {
        dropServer(server);
        serversUpdated();
    }
}

ServerCore* ServerManagerCore::serverWithUUID(const QString& uuid) const {
    const auto found = std::find_if(m_connections.begin(), m_connections.end(),
                                    [&](const auto& server) { return server->uuid() == uuid; });
    return found == m_connections.end() ? nullptr : found->get();
}

void ServerManagerCore::disconnectAllServers() {
    // Walks the live list rather than a copy, so disconnecting must not add or remove servers
    // during the loop.
    for (const auto& server : m_connections)
        if (server->connection())
            server->connection()->disconnect();
}

// A removed server may be in the middle of one of its own calls: it goes once that has returned, and its
// phase timer must not fire for it in between.
void ServerManagerCore::dropServer(ServerCore* server) {
    server->cleanup();
    server->cleanupFinal();
    server->clearTimer();
    const auto found = std::find_if(m_connections.begin(), m_connections.end(),
                                    [&](const auto& each) { return each.get() == server; });
    // Ownership is released before the erase; otherwise erasing the entry would delete the server
    // at once.
    found->release()->deleteLater();
    m_connections.erase(found);
}

// Bonjour servers

void ServerManagerCore::startBonjour() {
    m_bonjour->start();
}

void ServerManagerCore::stopBonjour() {
    m_bonjour->stop();
    // Walks a copy, because each removal shortens m_connections.
    for (ServerCore* server : connections())
        if (server->type() == ServerCore::Bonjour && server->connection() && server->connection()->service)
            removeServerWithBonjourService(*server->connection()->service);
}

ServerCore* ServerManagerCore::serverWithBonjourService(const BonjourService& service) const {
    const auto found = std::find_if(m_connections.begin(), m_connections.end(), [&](const auto& server) {
        // A connection without a service never matches.
        return server->connection() && server->connection()->service == service;
    });
    return found == m_connections.end() ? nullptr : found->get();
}

void ServerManagerCore::addBonjourServerWithService(const BonjourService& service) {
    // A service without a "name" entry in its TXT record is ignored; an entry that is present but
    // empty is accepted.
    if (service.name.isEmpty() || service.txtRecord.value("name").isNull())
        return;
    const QString name = QString::fromUtf8(service.txtRecord.value("name"));
    // Identity comes from the service name, the shown name from the TXT record: service "mac1"
    // with the entry "Office" is looked up as "bonjour-mac1" and listed as "Office".
    ServerCore* server = serverWithUUID("bonjour-" + service.name);
    if (!server)
        server = loadServerWithDetails({{"service", QVariant::fromValue(service)}});
    // A server already known takes the newly reported service, which later lookups and removals
    // compare against.
    if (server->connection())
        server->connection()->service = service;
    server->setName(name);
    sortServers();
    serversUpdated();
    const QString uuid = server->uuid();
    // Iterates over a copy, because selectServer() rewrites the active records.
    for (const QVariant& entry : QVariantList(m_activeServers)) {
        const QVariantMap record = entry.toMap();
        if (record.value("bonjour-uuid").toString() != uuid)
            continue;
        if (record.value("selected").toBool()) {
            VNKDeviceLog(QString("Auto connecting and selecting '%1'").arg(server->name()));
            server->disconnect();
            // selectServer() starts a connection only at status 0; at other statuses it merely
            // repeats an event or does nothing.
            selectServer(server);
        } else {
            VNKDeviceLog(QString("Auto connecting to '%1'").arg(server->name()));
            // A record that is active but not selected connects without going through
            // selectServer(), which would take the selection away from another server.
            server->disconnect();
            serverWillConnect(server);
            server->state = ServerCore::Connecting;
            server->connect();
        }
    }
}

void ServerManagerCore::setModelOfBonjourServer(const BonjourService& service, const QString& model) {
    if (ServerCore* server = serverWithBonjourService(service)) {
        server->model = model;
        server->updateModelIcon();
    }
}

void ServerManagerCore::removeServerWithBonjourService(const BonjourService& service) {
    for (ServerCore* server : connections()) {
        if (!server->connection() || server->connection()->service != service)
            continue;
        VNKConsoleLog(QString("removing bonjour server %1").arg(server->description()));
        dropServer(server);
    }
    serversUpdated();
}

// Active servers

QString ServerManagerCore::activeRecordKey(const ServerCore* server) const {
    // The key tells the two kinds of record apart, and activeServer() uses it to find the
    // identifier again.
    return server->type() == ServerCore::Bonjour ? "bonjour-uuid" : "uuid";
}

qsizetype ServerManagerCore::activeRecordIndex(const ServerCore* server) const {
    const QString key = activeRecordKey(server);
    for (qsizetype i = 0; i < m_activeServers.size(); ++i)
        if (m_activeServers[i].toMap().value(key).toString() == server->uuid())
            return i;
    return -1;
}

ServerCore* ServerManagerCore::activeServer() const {
    for (const QVariant& entry : m_activeServers) {
        const QVariantMap record = entry.toMap();
        if (!record.value("selected").toBool())
            continue;
        // Answers null when the selected record's server is not in the list, for instance a
        // Bonjour service that has not appeared yet.
        return serverWithUUID(record.contains("bonjour-uuid") ? record.value("bonjour-uuid").toString()
                                                              : record.value("uuid").toString());
    }
    return nullptr;
}

void ServerManagerCore::addActiveServer(ServerCore* server) {
    if (!server)
        return;
    // Clears every selection first, so that at most one record is selected afterwards. Each map is
    // a copy and has to be written back into the list.
    for (QVariant& entry : m_activeServers) {
        QVariantMap record = entry.toMap();
        record.insert("selected", false);
        entry = record;
    }
    qsizetype index = activeRecordIndex(server);
    if (index < 0) {
        m_activeServers.append(QVariantMap{{activeRecordKey(server), server->uuid()}});
        index = m_activeServers.size() - 1;
    }
    QVariantMap record = m_activeServers[index].toMap();
    record.insert("selected", true);
    m_activeServers[index] = record;
}

// Removing the selected record selects no other, so activeServer() then answers null.
void ServerManagerCore::removeActiveServer(ServerCore* server) {
    if (!server)
        return;
    if (const qsizetype index = activeRecordIndex(server); index >= 0)
        m_activeServers.removeAt(index);
}

void ServerManagerCore::selectServer(ServerCore* server) {
    addActiveServer(server);
    // Only an idle server starts connecting. For one already under way, the event matching its
    // status is sent again, so that whoever handles it can catch up with the newly selected
    // server.
    switch (server->connectionStatus) {
    case 0:
        serverWillConnect(server);
        server->state = ServerCore::Connecting;
        server->connect();
        break;
    case 1:
    case 2:
    case 4:
    case 7:
    case 8:
        serverWillConnect(server);
        break;
    case 3:
        serverRequestedAuthorization(server);
        break;
    case 5:
        serverRejectedAuthorization(server);
        break;
    case 6:
        serverAcceptedAuthorization(server);
        break;
    case 10:
        serverDidConnect(server);
        break;
    default:
        break;
    }
}

void ServerManagerCore::sendPasscode(const QString& passcode) {
    // Without an active server the passcode is dropped.
    if (ServerCore* server = activeServer())
        server->sendPasscode(passcode);
}

// Connection events

void ServerManagerCore::serverFailedToReconnect(ServerCore* server) {
    // Both hooks run while the active record still exists, so activeServer() can still find the
    // server from within them; the record goes last.
    server->failedToConnect();
    server->disconnected();
    removeActiveServer(server);
}

void ServerManagerCore::serverDisconnectedWithError(ServerCore* server,
                                                    const std::optional<SocketError>& error) {
    (void)error;
    // This handler leaves the active record in place, unlike a failed connection or an eject.
    server->cleanup();
}

void ServerManagerCore::serverWillReconnect(ServerCore* server) {
    (void)server;
}

void ServerManagerCore::serverFailedToConnect(ServerCore* server) {
    // The qualified call runs this class's version, even where a subclass overrides
    // serverFailedToReconnect().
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
    // With its record gone, an ejected Bonjour server is not connected automatically when its
    // service is reported again.
    removeActiveServer(server);
    server->cleanup();
}

// Called after servers are added, changed or removed, but not by loadServers(); the core itself
// has nothing to do here.
void ServerManagerCore::serversUpdated() {}
