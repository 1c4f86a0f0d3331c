/*
 * Follows each service from its announcement to a report to the delegate. Once the client is
 * running and a search is wanted, a browser is created; its events add entries to m_browsed, and
 * each new entry opens a resolver and starts a deadline. The resolver supplies an address and then
 * TXT records, and the first record with a name settles the entry and is reported. Settled entries
 * stay listed until their last announcement is withdrawn. Resolvers and the browser belong to the
 * client, so they have to be freed before it.
 */
#include "connection/BonjourManager.h"

#include "connection/AvahiConversions.h"
#include "connection/DeviceLog.h"

#include <QTimer>

#include <algorithm>
#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/error.h>

// Avahi and the deadline timer hold the address of an entry, so each one is allocated separately
// and must not be moved or copied; m_browsed moves only the owning pointers.
struct BonjourManager::Browsed {
    BonjourManager* manager;
    BonjourService service;
    // Each interface and protocol the service is announced on.
    QList<std::pair<AvahiIfIndex, AvahiProtocol>> instances;
    // Null whenever no resolver is open, which the destructor and stopResolving rely on to free it
    // just once.
    AvahiServiceResolver* resolver = nullptr;
    QTimer resolveDeadline;
    bool pending = false;
    // Set with the first usable address and not cleared again: from then on TXT records are
    // considered and a failure is no longer retried.
    bool resolved = false;

    ~Browsed() {
        if (resolver)
            avahi_service_resolver_free(resolver);
    }
};

// Avahi's C callbacks, passed on to the manager.
class BonjourAvahiEvents {
public:
    static void client(AvahiClient* client, AvahiClientState state, void* manager) {
        static_cast<BonjourManager*>(manager)->clientChanged(client, state);
    }

    static void browser(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol,
                        AvahiBrowserEvent event, const char* name, const char* type, const char* domain,
                        AvahiLookupResultFlags, void* userdata) {
        auto* manager = static_cast<BonjourManager*>(userdata);
        switch (event) {
        case AVAHI_BROWSER_NEW:
            manager->serviceAppeared(interface, protocol, QString::fromUtf8(name), QString::fromUtf8(type),
                                     QString::fromUtf8(domain));
            break;
        case AVAHI_BROWSER_REMOVE:
            manager->serviceDisappeared(interface, protocol, QString::fromUtf8(name), QString::fromUtf8(type),
                                        QString::fromUtf8(domain));
            break;
        case AVAHI_BROWSER_FAILURE:
            manager->logTrouble(QString("Bonjour browsing failed: %1")
                                    .arg(avahi_strerror(avahi_client_errno(manager->m_client))));
            break;
        case AVAHI_BROWSER_CACHE_EXHAUSTED:
        case AVAHI_BROWSER_ALL_FOR_NOW:
            break;
        }
    }

    static void resolver(AvahiServiceResolver*, AvahiIfIndex interface, AvahiProtocol,
                         AvahiResolverEvent event, const char*, const char*, const char*, const char*,
                         const AvahiAddress* address, uint16_t port, AvahiStringList* txt,
                         AvahiLookupResultFlags, void* userdata) {
        auto* browsed = static_cast<BonjourManager::Browsed*>(userdata);
        BonjourManager* manager = browsed->manager;
        if (event == AVAHI_RESOLVER_FAILURE) {
            manager->resolverFailed(*browsed);
            return;
        }
        // A result without an address, or with one of another family, leaves the entry as it was.
        // Otherwise the new address replaces the earlier one, so the list holds a single address.
        if (const auto socketAddress =
                address ? socketAddressFromAvahi(*address, interface, port) : std::nullopt) {
            browsed->resolved = true;
            browsed->resolveDeadline.stop();
            browsed->service.port = port;
            browsed->service.addresses = {socketAddress->toData()};
        }
        // A service without an address goes no further: the deadline ends it.
        if (browsed->resolved)
            manager->txtRecordArrived(*browsed, txtRecordFromAvahi(txt));
    }
};

BonjourManager::BonjourManager(qint64 version, BonjourManagerDelegate* delegate,
                               std::chrono::milliseconds resolveTimeout)
    : m_version(version)
    , m_delegate(delegate)
    , m_resolveTimeout(resolveTimeout) {}

BonjourManager::~BonjourManager() {
    // Freeing the client also frees the resolvers and browser still attached to it, so they go
    // first; otherwise they would be freed twice. The poll object, being a member, outlives the
    // client.
    m_browsed.clear();
    dropBrowser();
    if (m_client)
        avahi_client_free(m_client);
}

void BonjourManager::start() {
    // Set before the client is made, because clientChanged can run inside avahi_client_new and
    // creates the browser only if this is already true. If an existing client is not running yet,
    // the flag makes clientChanged start browsing later.
    m_searching = true;
    if (!m_client)
        connectClient();
    else if (avahi_client_get_state(m_client) == AVAHI_CLIENT_S_RUNNING)
        createBrowser();
}

// Without a daemon the client waits for one; only a missing system bus fails here.
void BonjourManager::connectClient() {
    int error = 0;
    AvahiClient* client =
        avahi_client_new(m_poll.api(), AVAHI_CLIENT_NO_FAIL, &BonjourAvahiEvents::client, this, &error);
    if (!client)
        logTrouble(QString("Bonjour is unavailable: %1").arg(avahi_strerror(error)));
    // Also puts back null when creation failed, so that the next start tries again.
    m_client = client;
}

void BonjourManager::stop() {
    // The client is kept for a later start; with the flag cleared, a daemon that comes back does
    // not restart browsing.
    m_searching = false;
    forgetServices(false);
    dropBrowser();
}

QList<BonjourService> BonjourManager::services() const {
    QList<BonjourService> pending;
    // Entries that were reported, failed or ran out of time are still in m_browsed but are left
    // out here.
    for (const auto& browsed : m_browsed)
        if (browsed->pending)
            pending.append(browsed->service);
    return pending;
}

// The first call comes from inside avahi_client_new, before it has returned the client.
void BonjourManager::clientChanged(AvahiClient* client, int state) {
    // createBrowser works through m_client, so it has to be set even during that first call.
    m_client = client;
    if (state == AVAHI_CLIENT_S_RUNNING) {
        m_troubleLogged = false;
        if (m_searching)
            createBrowser();
        return;
    }
    // The other states concern the daemon's own host name registration and leave browsing as it
    // is.
    if (state != AVAHI_CLIENT_CONNECTING && state != AVAHI_CLIENT_FAILURE)
        return;
    // What was browsed went with the daemon: its services are no longer known.
    forgetServices(true);
    dropBrowser();
    const int error = avahi_client_errno(client);
    if (state == AVAHI_CLIENT_FAILURE && error != AVAHI_ERR_DISCONNECTED) {
        logTrouble(QString("Bonjour is unavailable: %1").arg(avahi_strerror(error)));
        return;
    }
    logTrouble("Bonjour is waiting for the Avahi daemon");
    // A client that lost its daemon is done with; a new one waits for the daemon to come back.
    if (state == AVAHI_CLIENT_FAILURE) {
        // m_searching is left alone, so browsing resumes by itself once the new client reports
        // that it is running.
        avahi_client_free(client);
        m_client = nullptr;
        connectClient();
    }
}

void BonjourManager::createBrowser() {
    // Both start and a repeated running state lead here; a second browser would announce
    // everything twice.
    if (m_browser)
        return;
    // With interface and protocol unspecified, one service is announced separately for each
    // combination it is seen on, which is why entries count their instances.
    m_browser = avahi_service_browser_new(m_client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, serviceType, nullptr,
                                          AvahiLookupFlags(0), &BonjourAvahiEvents::browser, this);
    if (!m_browser)
        logTrouble(QString("Bonjour browsing failed: %1").arg(avahi_strerror(avahi_client_errno(m_client))));
}

void BonjourManager::dropBrowser() {
    if (m_browser)
        avahi_service_browser_free(m_browser);
    m_browser = nullptr;
}

void BonjourManager::serviceAppeared(int interface, int protocol, const QString& name, const QString& type,
                                     const QString& domain) {
    const std::pair instance{AvahiIfIndex(interface), AvahiProtocol(protocol)};
    // A service seen on one interface over IPv4 and IPv6 arrives as two events but makes one entry
    // with two instances; only the first event starts a resolution.
    if (Browsed* known = browsedNamed(name, type, domain)) {
        if (!known->instances.contains(instance))
            known->instances.append(instance);
        return;
    }
    auto browsed = std::make_unique<Browsed>();
    browsed->manager = this;
    browsed->service = BonjourService{name, type, domain, 0, {}, {}};
    browsed->instances.append(instance);
    browsed->pending = true;
    browsed->resolveDeadline.setSingleShot(true);
    // The timer is its own context object and a member of the entry, so the captured pointer
    // cannot be used after the entry is gone.
    QObject::connect(&browsed->resolveDeadline, &QTimer::timeout, &browsed->resolveDeadline,
                     [this, raw = browsed.get()] { stopResolving(*raw); });
    browsed->resolveDeadline.start(m_resolveTimeout);
    m_browsed.push_back(std::move(browsed));
    // The entry is resolved through its place in the list, since the local pointer is empty after
    // the move.
    resolve(*m_browsed.back());
}

void BonjourManager::serviceDisappeared(int interface, int protocol, const QString& name, const QString& type,
                                        const QString& domain) {
    Browsed* browsed = browsedNamed(name, type, domain);
    if (!browsed)
        return;
    browsed->instances.removeAll(std::pair{AvahiIfIndex(interface), AvahiProtocol(protocol)});
    // Still announced elsewhere: with two instances, the first withdrawal ends here and the second
    // removes the entry.
    if (!browsed->instances.isEmpty())
        return;
    // Copied because erasing destroys the entry, and with it any open resolver. The removal is
    // reported even if the service was never reported as found.
    const BonjourService service = browsed->service;
    std::erase_if(m_browsed, [&](const auto& each) { return each.get() == browsed; });
    reportRemoved(service);
}

void BonjourManager::resolve(Browsed& browsed) {
    // The first remaining instance is used, so a retry moves to another interface if the earlier
    // one has been withdrawn meanwhile.
    const auto [interface, protocol] = browsed.instances.first();
    const QByteArray name = browsed.service.name.toUtf8();
    const QByteArray type = browsed.service.type.toUtf8();
    const QByteArray domain = browsed.service.domain.toUtf8();
    browsed.resolver = avahi_service_resolver_new(
        m_client, interface, protocol, name.constData(), type.constData(), domain.constData(),
        AVAHI_PROTO_UNSPEC, AvahiLookupFlags(0), &BonjourAvahiEvents::resolver, &browsed);
    // The entry stays listed though unresolved, so further announcements of it do not start a new
    // attempt.
    if (!browsed.resolver)
        stopResolving(browsed);
}

// Avahi gives up on an unanswered resolution after a few seconds; ours lasts until the deadline.
void BonjourManager::resolverFailed(Browsed& browsed) {
    // Only a time-out before any address was found is retried, and the deadline is not restarted:
    // with 60 seconds and attempts of 5 seconds each, about twelve fit. The error is read before
    // the resolver is freed, as later client calls may change it.
    const bool retry = !browsed.resolved && browsed.resolveDeadline.isActive() &&
                       avahi_client_errno(m_client) == AVAHI_ERR_TIMEOUT;
    avahi_service_resolver_free(browsed.resolver);
    browsed.resolver = nullptr;
    if (retry)
        resolve(browsed);
    else
        stopResolving(browsed);
}

// Reached on success, failure and deadline alike, and harmless to repeat. The entry is kept: the
// service is resolved again only after it has vanished from every instance and reappeared.
void BonjourManager::stopResolving(Browsed& browsed) {
    if (browsed.resolver)
        avahi_service_resolver_free(browsed.resolver);
    browsed.resolver = nullptr;
    browsed.resolveDeadline.stop();
    browsed.pending = false;
}

// The resolver stays open after it has found the service and reports every change of the TXT record. A
// record names the agent when its "name" key has a value.
void BonjourManager::txtRecordArrived(Browsed& browsed, const QHash<QString, QByteArray>& record) {
    browsed.service.txtRecord = record;
    // A missing or bare "name" is null and keeps the resolver open for the next record, with no
    // time limit since the deadline stopped when the address came. "name=" is empty but not null,
    // so it counts as a name.
    if (record.value("name").isNull())
        return;
    // The delegate may stop the browsing and so destroy the entry; both calls below use this copy.
    const BonjourService service = browsed.service;
    // Settled before the delegate runs, which may change what is browsed.
    stopResolving(browsed);
    VNKDeviceLog(QString("bonjour service found - %1 - %2")
                     .arg(service.name, QString::fromUtf8(record.value("name"))));
    if (!m_delegate)
        return;
    m_delegate->addBonjourServerWithService(service);
    if (!record.value("model").isNull())
        m_delegate->setModelOfBonjourServer(service, QString::fromUtf8(record.value("model")));
}

void BonjourManager::forgetServices(bool reportRemovals) {
    std::vector<std::unique_ptr<Browsed>> forgotten;
    // The list is emptied before any delegate call, so a delegate that calls back into the manager
    // cannot disturb the loop. Resolvers and timers are released when the local list goes out of
    // scope.
    forgotten.swap(m_browsed);
    if (reportRemovals)
        for (const auto& browsed : forgotten)
            reportRemoved(browsed->service);
}

void BonjourManager::reportRemoved(const BonjourService& service) {
    VNKDeviceLog(QString("bonjour service removed - %1").arg(service.name));
    if (m_delegate)
        m_delegate->removeServerWithBonjourService(service);
}

BonjourManager::Browsed* BonjourManager::browsedNamed(const QString& name, const QString& type,
                                                      const QString& domain) const {
    // All three parts must match exactly. The pointer returned is valid only until its entry is
    // erased.
    const auto found = std::find_if(m_browsed.begin(), m_browsed.end(), [&](const auto& each) {
        return each->service.name == name && each->service.type == type && each->service.domain == domain;
    });
    return found == m_browsed.end() ? nullptr : found->get();
}

// Trouble with the daemon is logged once until browsing works again.
void BonjourManager::logTrouble(const QString& message) {
    // When the daemon goes away, the old client fails and its replacement may report that it is
    // connecting; only the first of these is logged. The running state clears the flag, so the
    // next outage is logged again.
    if (m_troubleLogged)
        return;
    m_troubleLogged = true;
    VNKDeviceLog(message);
}
