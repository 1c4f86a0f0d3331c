#pragma once

#include "connection/BonjourManagerDelegate.h"
#include "connection/BonjourService.h"
#include "platform/QtAvahiPoll.h"

#include <QList>

#include <chrono>
#include <memory>
#include <vector>

struct AvahiClient;
struct AvahiServiceBrowser;

// Browses the local network for agents through the Avahi daemon, resolves each one found, waits for a TXT
// record that names it and reports it to the delegate; a service gone from every interface and protocol is
// reported removed. Without a daemon or a system bus it logs one line and finds nothing. Main thread.
class BonjourManager {
public:
    static constexpr const char* serviceType = "_zuvedavariz._tcp";

    BonjourManager(qint64 version, BonjourManagerDelegate* delegate,
                   std::chrono::milliseconds resolveTimeout = std::chrono::seconds(60));
    ~BonjourManager();
    BonjourManager(const BonjourManager&) = delete;
    BonjourManager& operator=(const BonjourManager&) = delete;

    qint64 version() const { return m_version; }

    // Browses in the default domain; browsing goes on until stop.
    void start();
    // Stops browsing and forgets every service, without reporting them removed.
    void stop();

    // The services found and not yet settled: resolving, or waiting for a TXT record with a name.
    QList<BonjourService> services() const;

private:
    struct Browsed;
    friend class BonjourAvahiEvents;

    void connectClient();
    void clientChanged(AvahiClient* client, int state);
    void createBrowser();
    void dropBrowser();
    void serviceAppeared(int interface, int protocol, const QString& name, const QString& type,
                         const QString& domain);
    void serviceDisappeared(int interface, int protocol, const QString& name, const QString& type,
                            const QString& domain);
    void resolve(Browsed& browsed);
    void resolverFailed(Browsed& browsed);
    void stopResolving(Browsed& browsed);
    void txtRecordArrived(Browsed& browsed, const QHash<QString, QByteArray>& record);
    void forgetServices(bool reportRemovals);
    void reportRemoved(const BonjourService& service);
    Browsed* browsedNamed(const QString& name, const QString& type, const QString& domain) const;
    void logTrouble(const QString& message);

    qint64 m_version;
    BonjourManagerDelegate* m_delegate;
    std::chrono::milliseconds m_resolveTimeout;
    QtAvahiPoll m_poll;
    AvahiClient* m_client = nullptr;
    AvahiServiceBrowser* m_browser = nullptr;
    bool m_searching = false;
    bool m_troubleLogged = false;
    // Every service present on the network, one per name, type and domain.
    std::vector<std::unique_ptr<Browsed>> m_browsed;
};
