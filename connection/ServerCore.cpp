/*
 * Keeps one server's settings, status and collectors, and takes its connection through timed
 * phases, passing the outcomes to the manager. One timer serves both the phases and the wait
 * before a reconnection, so starting a phase replaces the one before. An expired phase ends in
 * timeout, which disconnects and reports the failure; an expired reconnection wait starts a new
 * attempt. Collectors live in a map, from which a pointer list and a sorted lookup list are
 * rebuilt after a change.
 */
#include "connection/ServerCore.h"

#include "connection/BonjourService.h"
#include "connection/DeviceLog.h"
#include "connection/RemoteConnectionOVS.h"
#include "connection/ServerManagerCore.h"
#include "connection/SettingsValue.h"
#include "platform/LenientNumbers.h"
#include "platform/UserDefaults.h"

#include <algorithm>

namespace {

const QString preferencesKey = "servers-cache";

} // namespace

ServerCore::ServerCore(const QVariantMap& settings, ServerManagerCore* manager)
    : m_manager(manager)
    , m_connection(std::make_unique<RemoteConnectionOVS>(this)) {
    // The connection already exists here, which applyManualSettings needs: it writes the address
    // and port into it.
    if (settings.contains("service"))
        applyBonjourService(settings);
    else
        applyManualSettings(settings);
}

ServerCore::~ServerCore() {
    // Collectors are shared and may outlive the server, so it withdraws as their delegate before
    // it goes.
    for (const auto& [type, collector] : m_statCollectors)
        collector->removeDelegate(this);
}

void ServerCore::applyBonjourService(const QVariantMap& settings) {
    const BonjourService service = settings.value("service").value<BonjourService>();
    m_name = QString::fromUtf8(service.txtRecord.value("name"));
    // Preferences are filed under this identifier, so those of a discovered server follow its
    // service name: "Den" becomes "bonjour-Den".
    m_uuid = "bonjour-" + service.name;
    if (service.txtRecord.contains("platform"))
        platform = LenientNumbers::toInteger(QString::fromUtf8(service.txtRecord.value("platform")));
    m_type = Bonjour;
    serverUUID = m_uuid;
    // With zero here, updateSettings accepts a record with any positive time.
    m_lastchange = 0.0;
}

void ServerCore::applyManualSettings(const QVariantMap& settings) {
    m_type = Manual;
    m_uuid = settings.value("uuid").toString();
    serverUUID = m_uuid;
    m_name = settings.value("name").toString();
    m_lastchange = SettingsValue::toDouble(settings.value("lastupdate"));
    m_sslBypass = SettingsValue::toBool(settings.value("ssl_bypass"));
    m_address = settings.value("address").toString();
    m_port = SettingsValue::toInteger(settings.value("port"));
    m_connection->address = m_address;
    m_connection->port = qint32(m_port);
}

// Takes a record only when it is newer than the last one taken, and returns true only when a field
// really changed. After a change at 100, a record of 100 is refused and one of 101 is taken.
bool ServerCore::updateSettings(const QVariantMap& settings) {
    const double lastupdate = SettingsValue::toDouble(settings.value("lastupdate"));
    // Written as a negated "greater than" so that a time that is not a number is refused too.
    if (!(lastupdate > m_lastchange))
        return false;
    // A record from elsewhere brings only the fields it could give: the others stay as they are, as they do
    // in the stored settings that the update is written over.
    bool changed = false;
    if (const QString name = settings.value("name").toString(); settings.contains("name") && name != m_name) {
        m_name = name;
        changed = true;
    }
    if (const QString address = settings.value("address").toString();
        settings.contains("address") && address != m_address) {
        m_address = address;
        // The connection has its own copy of the address, which would go stale if only m_address
        // were set.
        m_connection->address = address;
        changed = true;
    }
    if (const bool bypass = SettingsValue::toBool(settings.value("ssl_bypass"));
        settings.contains("ssl_bypass") && bypass != m_sslBypass) {
        m_sslBypass = bypass;
        changed = true;
    }
    if (const qint64 port = SettingsValue::toInteger(settings.value("port"));
        settings.contains("port") && port != m_port) {
        m_port = port;
        m_connection->port = port;
        changed = true;
    }
    // The time advances even when no field differed, so the same record counts as old when it
    // comes again.
    m_lastchange = lastupdate;
    return changed;
}

void ServerCore::setup() {
    clearStatCollectors();
    m_timers.clear();
    // A preference that was never stored comes back invalid, and the current model then stays.
    if (const QVariant stored = preferenceForKey("model"); stored.isValid())
        model = stored.toString();
    if (const QVariant stored = preferenceForKey("platform"); stored.isValid())
        platform = SettingsValue::toInteger(stored);
}

void ServerCore::cleanup() {
    // Done before clearing, which drops the pointers through which the collectors are reached.
    for (const auto& [type, collector] : m_statCollectors)
        collector->removeDelegate(this);
    clearStatCollectors();
}

void ServerCore::setStatCollector(const QString& type, std::shared_ptr<StatCollector> collector) {
    // A replaced collector may still be held elsewhere, so it is detached from this server's
    // budget. Setting the same collector again skips the detaching.
    if (const auto held = m_statCollectors.find(type);
        held != m_statCollectors.end() && held->second && held->second != collector)
        held->second->setSampleBudget(nullptr);
    if (collector)
        collector->setSampleBudget(&m_sampleBudget);
    m_statCollectors.insert_or_assign(type, std::move(collector));
    listStatCollectors();
}

void ServerCore::removeStatCollector(const QString& type) {
    if (const auto held = m_statCollectors.find(type); held != m_statCollectors.end() && held->second)
        held->second->setSampleBudget(nullptr);
    m_statCollectors.erase(type);
    listStatCollectors();
}

void ServerCore::clearStatCollectors() {
    // A graph may hold a collector a little longer: it counts nowhere from now on.
    for (const auto& [type, collector] : m_statCollectors) {
        if (collector)
            collector->setSampleBudget(nullptr);
    }
    // The three containers are emptied together: the list holds raw pointers that would dangle
    // once the map lets its collectors go.
    m_statCollectors.clear();
    m_statCollectorList.clear();
    m_statCollectorsByUtf8Type.clear();
}

// Must run after each change of the map, since both lists are copies of what it holds.
void ServerCore::listStatCollectors() {
    m_statCollectorList.clear();
    m_statCollectorsByUtf8Type.clear();
    for (const auto& [type, collector] : m_statCollectors) {
        m_statCollectorList.push_back(collector.get());
        m_statCollectorsByUtf8Type.emplace_back(type.toStdString(), collector);
    }
    // Sorted by the bytes of the type, the order in which statCollectorOfType searches; the map's
    // own order need not match it.
    std::sort(m_statCollectorsByUtf8Type.begin(), m_statCollectorsByUtf8Type.end());
}

// Binary search by UTF-8 type, with no QString to build. The search stops at the first entry not
// below the type, so equality is checked as well: with "cpu" and "disk" held, "cput" lands on
// "disk" and gives null.
std::shared_ptr<StatCollector> ServerCore::statCollectorOfType(std::string_view type) const {
    const auto found =
        std::lower_bound(m_statCollectorsByUtf8Type.begin(), m_statCollectorsByUtf8Type.end(), type,
                         [](const auto& entry, std::string_view t) { return entry.first < t; });
    return found != m_statCollectorsByUtf8Type.end() && found->first == type ? found->second : nullptr;
}

// Afterwards m_connection is null, which is why other methods test it, and a second call does
// nothing.
void ServerCore::cleanupFinal() {
    if (!m_connection)
        return;
    m_connection->teardown();
    m_connection->setServer(nullptr);
    // Torn down from inside one of its own callbacks, it must outlive the call.
    m_connection.release()->deleteLater();
}

void ServerCore::addStepWork(StepWork work) {
    if (m_connection) {
        m_connection->addStepWork(std::move(work));
        return;
    }
    // With no connection to spread the work over passes of the event loop, it runs here to its
    // end, called until it returns true.
    while (!work(QDeadlineTimer(QDeadlineTimer::Forever))) {
    }
}

bool ServerCore::isCollectorDisabled(const StatCollector* collector) const {
    (void)collector;
    return false;
}

// Connection life

void ServerCore::select() {
    m_manager->selectServer(this);
}

void ServerCore::connect() {
    clearTimer();
    // The timeout starts before the attempt because connect may fail at once and report it. The
    // report clears the timer; started afterwards, it would run on for an attempt already over.
    startTimeout(m_timings.connectPhase, Wait::Connection);
    connecting();
    if (m_connection)
        m_connection->connect();
}

void ServerCore::connected() {
    // The manager is told while state still has its earlier value, such as Reconnecting.
    m_manager->serverDidConnect(this);
    state = Connected;
    clearTimer();
}

// The connection closes without reporting, so the server's own state is reset here and the manager
// hears nothing. The phase timer is not touched; eject, teardown and timeout clear it first.
void ServerCore::disconnect() {
    if (m_connection)
        m_connection->disconnect();
    disconnected();
}

void ServerCore::disconnected() {
    state = Idle;
    connectionStatus = 0;
}

void ServerCore::silentEject() {
    clearTimer();
    disconnect();
    state = Idle;
}

void ServerCore::eject() {
    clearTimer();
    disconnect();
    state = Idle;
    // Unlike silentEject, the manager is told, and only once the state is Idle.
    m_manager->serverDidEject(this);
}

// Phases

void ServerCore::startPhase(ConnectionTimings::Duration length, void (ServerCore::*expiry)()) {
    // The callback is set anew for each phase because the one timer leads either to timeout or to
    // reconnectToServer.
    m_timer.setCallback([this, expiry] { (this->*expiry)(); });
    m_timer.start(length);
}

void ServerCore::startTimeout(ConnectionTimings::Duration length, Wait wait) {
    // Kept for the message that timeout logs, which names what was awaited and for how long.
    m_wait = wait;
    m_waitLength = length;
    startPhase(length, &ServerCore::timeout);
}

QString ServerCore::waitDescription() const {
    switch (m_wait) {
    case Wait::Connection:
        return "the connection";
    case Wait::TlsHandshake:
        return "the TLS handshake";
    case Wait::Welcome:
        // One phase covers the welcome and the server details that follow it.
        return m_connection && m_connection->welcomed() ? "the server details" : "the welcome";
    case Wait::PasscodeAnswer:
        return "the passcode answer";
    case Wait::FirstData:
        return "the first data";
    }
    return {};
}

void ServerCore::clearTimer() {
    m_timer.stop();
}

void ServerCore::connectedToHost() {
    // Ends the connection phase without opening another; startSecureTimeout or waitingForWelcome
    // does that.
    clearTimer();
}

void ServerCore::startSecureTimeout() {
    clearTimer();
    startTimeout(m_timings.securePhase, Wait::TlsHandshake);
}

void ServerCore::waitingForWelcome() {
    clearTimer();
    startTimeout(m_timings.welcomePhase, Wait::Welcome);
}

void ServerCore::requestPasscode(qint64 type) {
    (void)type;
    // No timeout runs while the passcode is being obtained, however long that takes; sendPasscode
    // starts the next one.
    clearTimer();
    m_manager->serverRequestedAuthorization(this);
}

void ServerCore::sendPasscode(const QString& passcode) {
    clearTimer();
    startTimeout(m_timings.passcodePhase, Wait::PasscodeAnswer);
    if (m_connection)
        m_connection->sendPasscode(passcode);
}

void ServerCore::rejectedPasscode() {
    // Again no phase is running, so another passcode can be awaited without limit.
    clearTimer();
    m_manager->serverRejectedAuthorization(this);
}

void ServerCore::acceptedPasscode() {
    clearTimer();
    m_manager->serverAcceptedAuthorization(this);
}

void ServerCore::waitingForFirstData() {
    clearTimer();
    startTimeout(m_timings.firstDataPhase, Wait::FirstData);
}

void ServerCore::readPercentage(double fraction) {
    m_manager->serverReadFirstSetPercentage(this, fraction);
}

void ServerCore::disconnectedWithError(const std::optional<SocketError>& error) {
    // Cleared first, or the timeout could later report a failure for an attempt whose end was
    // already reported.
    clearTimer();
    m_manager->serverDisconnectedWithError(this, error);
}

void ServerCore::timeout() {
    clearTimer();
    VNKDeviceLog(QString("Server '%1' timed out after %2 s waiting for %3")
                     .arg(m_name)
                     .arg(ConnectionTimings::seconds(m_waitLength))
                     .arg(waitDescription()));
    disconnect();
    connectionStatus = 0;
    // Told last, so that a reconnection started from this call keeps its state; a disconnect
    // coming after it would set Idle again.
    m_manager->serverFailedToConnect(this);
}

void ServerCore::startReconnect() {
    state = Reconnecting;
    // Counting starts at 1 here and reconnect adds one each time, so a start followed by two calls
    // of reconnect makes attempt 3.
    reconnectAttempts = 1;
    clearTimer();
    startPhase(m_timings.reconnectWait, &ServerCore::reconnectToServer);
}

void ServerCore::reconnect() {
    state = Reconnecting;
    ++reconnectAttempts;
    clearTimer();
    startPhase(m_timings.reconnectWait, &ServerCore::reconnectToServer);
}

void ServerCore::cancel() {
    teardown();
    state = Idle;
    connectionStatus = 0;
    teardown();
}

void ServerCore::teardown() {
    clearTimer();
    disconnect();
}

void ServerCore::reconnectToServer() {
    // disconnect changes the state but leaves the timer running, so the wait can expire when no
    // reconnection is wanted any more.
    if (state != Reconnecting)
        return;
    VNKDeviceLog(QString("Server '%1' reconnection attempt %2").arg(m_name).arg(reconnectAttempts));
    connect();
}

// Preferences

QVariant ServerCore::preferenceForKey(const QString& key) const {
    // Preferences are nested: the shared dictionary, then the server's uuid, then the key. A gap
    // at any level yields an invalid value.
    return m_manager->userDefaults().dictionaryForKey(preferencesKey).value(m_uuid).toMap().value(key);
}

// An invalid value removes the key instead of storing it.
void ServerCore::setPreference(const QVariant& value, const QString& key) {
    if (m_uuid.isNull())
        return;
    UserDefaults& defaults = m_manager->userDefaults();
    // Both maps are copies, so the changed entry goes back into the store and the whole store into
    // the defaults, other servers' entries included.
    QVariantMap store = defaults.dictionaryForKey(preferencesKey);
    QVariantMap entry = store.value(m_uuid).toMap();
    if (value.isValid())
        entry.insert(key, value);
    else
        entry.remove(key);
    store.insert(m_uuid, entry);
    defaults.setObject(store, preferencesKey);
}

QString ServerCore::detailedStatusDescription() const {
    return RemoteConnection::statusDescription(connectionStatus);
}

QString ServerCore::description() const {
    return QString("name = %1, uuid = %2, server uuid = %3").arg(m_name, m_uuid, serverUUID);
}

bool ServerCore::sampleBudgetShows(const StatCollector& collector) const {
    // Collectors of a server that is not selected do not count as shown.
    return selected && !isCollectorDisabled(&collector);
}

void ServerCore::sampleBudgetDroppedSamples() {
    VNKDeviceLog(
        QString("Server '%1' holds as many samples as a server may, %2 MiB; the samples beyond are dropped")
            .arg(m_name)
            .arg(m_sampleBudget.bound() >> 20));
}

// Only logs; neither the collector nor the connection is changed here.
void ServerCore::collectorReachedItemLimit(StatCollector* collector) {
    VNKDeviceLog(QString("Server '%1' reports more than %2 items of '%3'; the others are ignored")
                     .arg(m_name)
                     .arg(StatCollector::kMaxItems)
                     .arg(collector->statType()));
}
