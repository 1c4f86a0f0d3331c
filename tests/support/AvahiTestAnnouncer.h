#pragma once

#include "platform/QtAvahiPoll.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <avahi-client/client.h>
#include <avahi-client/publish.h>

// Announces one agent service through the running avahi-daemon from inside the test, for what
// avahi-publish cannot do: change the TXT record of a service that is announced, or announce on one
// protocol only.
class AvahiTestAnnouncer {
public:
    AvahiTestAnnouncer();
    ~AvahiTestAnnouncer();
    AvahiTestAnnouncer(const AvahiTestAnnouncer&) = delete;
    AvahiTestAnnouncer& operator=(const AvahiTestAnnouncer&) = delete;

    // Each waits until the daemon has established the announcement.
    bool announce(const QString& name, quint16 port, const QList<QByteArray>& txt,
                  AvahiProtocol protocol = AVAHI_PROTO_UNSPEC);
    bool updateTxt(const QList<QByteArray>& txt);
    void withdraw();

private:
    bool waitUntilEstablished();

    QtAvahiPoll m_poll;
    AvahiClient* m_client = nullptr;
    AvahiEntryGroup* m_group = nullptr;
    AvahiEntryGroupState m_state = AVAHI_ENTRY_GROUP_UNCOMMITED;
    QByteArray m_name;
    AvahiProtocol m_protocol = AVAHI_PROTO_UNSPEC;
};
