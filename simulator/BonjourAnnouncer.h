#pragma once

#include <QByteArrayList>
#include <QList>
#include <QString>

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/thread-watch.h>

class SimulatedAgent;

// Announces agents by Bonjour as "_zuvedavariz._tcp" through the Avahi daemon. Avahi's own thread runs the
// announcement, so it needs nothing of the Qt event loop; a name taken on the network is replaced by
// Avahi's next alternative.
class BonjourAnnouncer {
public:
    struct Service {
        QString name;
        quint16 port = 0;
        QByteArrayList text; // "key=value" entries of the TXT record
    };
    // The service of an agent: its name and port, and the TXT keys "name", "model", "protocol", "platform".
    static Service serviceOf(const SimulatedAgent& agent);

    explicit BonjourAnnouncer(QList<Service> services);
    ~BonjourAnnouncer();
    BonjourAnnouncer(const BonjourAnnouncer&) = delete;
    BonjourAnnouncer& operator=(const BonjourAnnouncer&) = delete;

    // Starts announcing. Without an Avahi daemon it logs one line and answers false.
    bool start();

private:
    static void clientChanged(AvahiClient* client, AvahiClientState state, void* self);
    static void groupChanged(AvahiEntryGroup* group, AvahiEntryGroupState state, void* self);
    void publish(AvahiClient* client);
    bool addService(Service& service);
    static void rename(Service& service);

    QList<Service> m_services;
    AvahiThreadedPoll* m_poll = nullptr;
    AvahiClient* m_client = nullptr;
    AvahiEntryGroup* m_group = nullptr;
};
