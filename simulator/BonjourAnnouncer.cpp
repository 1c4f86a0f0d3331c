/*
 * Publishes a list of services as one Avahi entry group and renames them when a name is taken.
 * Starting creates the client and then the thread; once the daemon is running, the client callback
 * fills and commits the group, and the group callback reports the outcome or starts over with new
 * names. After the start the services and the group are touched only by those callbacks, until the
 * destructor has stopped the thread.
 */
#include "simulator/BonjourAnnouncer.h"

#include "simulator/SimulatedAgent.h"

#include <QtDebug>

#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>

namespace {

constexpr const char* serviceType = "_zuvedavariz._tcp";

} // namespace

BonjourAnnouncer::Service BonjourAnnouncer::serviceOf(const SimulatedAgent& agent) {
    const AgentOptions& options = agent.options();
    return {options.name,
            agent.port(),
            {"name=" + options.name.toUtf8(), "model=" + agent.model().toUtf8(),
             "protocol=" + QByteArray::number(options.protocol),
             "platform=" + QByteArray::number(options.platform)}};
}

BonjourAnnouncer::BonjourAnnouncer(QList<Service> services) : m_services(std::move(services)) {}

// The thread is stopped first so that no callback runs during the clean-up, and the client goes
// before the poll object it was made on. Without a start there is nothing to free.
BonjourAnnouncer::~BonjourAnnouncer() {
    if (!m_poll)
        return;
    avahi_threaded_poll_stop(m_poll);
    if (m_client)
        avahi_client_free(m_client); // and with it the entry group
    avahi_threaded_poll_free(m_poll);
}

// Meant to be called once, as a second call would overwrite the pointers. After a failure the poll
// object stays for the destructor to free.
bool BonjourAnnouncer::start() {
    m_poll = avahi_threaded_poll_new();
    int error = 0;
    m_client =
        avahi_client_new(avahi_threaded_poll_get(m_poll), AvahiClientFlags(0), &clientChanged, this, &error);
    if (!m_client) {
        qWarning().noquote() << "No Bonjour announcement:" << avahi_strerror(error);
        return false;
    }
    avahi_threaded_poll_start(m_poll);
    return true;
}

// From here on, everything runs on Avahi's thread (or, for the first call, inside avahi_client_new).

void BonjourAnnouncer::clientChanged(AvahiClient* client, AvahiClientState state, void* self) {
    // The client comes as an argument because m_client is not yet set when the first call arrives
    // from inside avahi_client_new.
    auto* announcer = static_cast<BonjourAnnouncer*>(self);
    switch (state) {
    case AVAHI_CLIENT_S_RUNNING:
        announcer->publish(client);
        break;
    case AVAHI_CLIENT_S_COLLISION:
    case AVAHI_CLIENT_S_REGISTERING:
        // Emptying the group lets publish() fill it again when the daemon returns to the running
        // state.
        if (announcer->m_group)
            avahi_entry_group_reset(announcer->m_group);
        break;
    case AVAHI_CLIENT_FAILURE:
        qWarning().noquote() << "Bonjour announcement ended:" << avahi_strerror(avahi_client_errno(client));
        break;
    case AVAHI_CLIENT_CONNECTING:
        break;
    }
}

void BonjourAnnouncer::groupChanged(AvahiEntryGroup* group, AvahiEntryGroupState state, void* self) {
    auto* announcer = static_cast<BonjourAnnouncer*>(self);
    if (state == AVAHI_ENTRY_GROUP_COLLISION) {
        // The state does not tell which service collided, so all of them get new names. The reset
        // must come before publish(), which leaves a group with entries alone.
        for (Service& service : announcer->m_services)
            rename(service);
        avahi_entry_group_reset(group);
        announcer->publish(avahi_entry_group_get_client(group));
    } else if (state == AVAHI_ENTRY_GROUP_ESTABLISHED) {
        for (const Service& service : announcer->m_services)
            qInfo().noquote() << "Announced" << service.name << "by Bonjour";
    } else if (state == AVAHI_ENTRY_GROUP_FAILURE) {
        qWarning().noquote() << "Bonjour announcement failed:"
                             << avahi_strerror(avahi_client_errno(avahi_entry_group_get_client(group)));
    }
}

// Creates the group once and reuses it afterwards. If one service cannot be added, nothing is
// committed and so none is announced.
void BonjourAnnouncer::publish(AvahiClient* client) {
    if (!m_group)
        m_group = avahi_entry_group_new(client, &groupChanged, this);
    if (!m_group || !avahi_entry_group_is_empty(m_group))
        return;
    for (Service& service : m_services) {
        if (!addService(service))
            return;
    }
    avahi_entry_group_commit(m_group);
}

// Tries again under a new name for as long as the name collides locally; any other error ends the
// attempt. The text entries stay as they were, so "name=" keeps the first name.
bool BonjourAnnouncer::addService(Service& service) {
    for (;;) {
        AvahiStringList* text = nullptr;
        for (const QByteArray& entry : service.text)
            text = avahi_string_list_add(text, entry.constData());
        const int result = avahi_entry_group_add_service_strlst(
            m_group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0),
            service.name.toUtf8().constData(), serviceType, nullptr, nullptr, service.port, text);
        avahi_string_list_free(text);
        if (result != AVAHI_ERR_COLLISION) {
            if (result < 0)
                qWarning().noquote() << "Cannot announce" << service.name
                                     << "by Bonjour:" << avahi_strerror(result);
            return result >= 0;
        }
        rename(service);
    }
}

// Avahi turns "Simulated Agent" into "Simulated Agent #2", and that into "#3". The string it
// returns is the caller's to free, after the copy into a QString.
void BonjourAnnouncer::rename(Service& service) {
    char* alternative = avahi_alternative_service_name(service.name.toUtf8().constData());
    service.name = QString::fromUtf8(alternative);
    avahi_free(alternative);
}
