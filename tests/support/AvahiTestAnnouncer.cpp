/*
 * Publishes a service through the Avahi daemon so that tests have something to discover.
 * announce() creates an entry group, adds the service, commits it and waits for the group's
 * callback to report it established; updateTxt() then replaces the TXT record of that same
 * service. withdraw() must come between two announcements, because the object holds one group at a
 * time.
 */
#include "AvahiTestAnnouncer.h"

#include "TestSupport.h"

#include <avahi-common/error.h>

namespace {

const char* const serviceType = "_zuvedavariz._tcp";

// Avahi adds each entry at the front, so the finished list is reversed to restore the given order.
// The caller must free the result.
AvahiStringList* stringList(const QList<QByteArray>& entries) {
    AvahiStringList* list = nullptr;
    for (const QByteArray& entry : entries)
        list = avahi_string_list_add_arbitrary(list, reinterpret_cast<const uint8_t*>(entry.constData()),
                                               size_t(entry.size()));
    return avahi_string_list_reverse(list);
}

} // namespace

AvahiTestAnnouncer::AvahiTestAnnouncer() {
    int error = 0;
    m_client = avahi_client_new(m_poll.api(), AvahiClientFlags(0), nullptr, nullptr, &error);
}

AvahiTestAnnouncer::~AvahiTestAnnouncer() {
    // The group belongs to the client, so it has to be freed first, while the client still exists.
    withdraw();
    if (m_client)
        avahi_client_free(m_client);
}

bool AvahiTestAnnouncer::announce(const QString& name, quint16 port, const QList<QByteArray>& txt,
                                  AvahiProtocol protocol) {
    // A group left by a failed attempt also blocks the next one until withdraw() is called.
    if (!m_client || m_group)
        return false;
    m_group = avahi_entry_group_new(
        m_client,
        [](AvahiEntryGroup*, AvahiEntryGroupState state, void* announcer) {
            static_cast<AvahiTestAnnouncer*>(announcer)->m_state = state;
        },
        this);
    // Name and protocol are kept because updateTxt() must identify the service by the same values.
    m_name = name.toUtf8();
    m_protocol = protocol;
    AvahiStringList* record = stringList(txt);
    const int added =
        avahi_entry_group_add_service_strlst(m_group, AVAHI_IF_UNSPEC, protocol, AvahiPublishFlags(0),
                                             m_name.constData(), serviceType, nullptr, nullptr, port, record);
    // Avahi does not take over the list, so it is freed whether or not the service was added.
    avahi_string_list_free(record);
    return added == 0 && avahi_entry_group_commit(m_group) == 0 && waitUntilEstablished();
}

bool AvahiTestAnnouncer::updateTxt(const QList<QByteArray>& txt) {
    if (!m_group)
        return false;
    AvahiStringList* record = stringList(txt);
    const int updated = avahi_entry_group_update_service_txt_strlst(m_group, AVAHI_IF_UNSPEC, m_protocol,
                                                                    AvahiPublishFlags(0), m_name.constData(),
                                                                    serviceType, nullptr, record);
    avahi_string_list_free(record);
    return updated == 0 && waitUntilEstablished();
}

void AvahiTestAnnouncer::withdraw() {
    if (m_group)
        avahi_entry_group_free(m_group);
    m_group = nullptr;
    // Resetting the state keeps a later announce() from taking the old group's established state
    // for its own.
    m_state = AVAHI_ENTRY_GROUP_UNCOMMITED;
}

bool AvahiTestAnnouncer::waitUntilEstablished() {
    return TestSupport::waitUntil([&] { return m_state == AVAHI_ENTRY_GROUP_ESTABLISHED; });
}
