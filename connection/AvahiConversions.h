#pragma once

#include "connection/SocketAddress.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <avahi-common/address.h>
#include <avahi-common/strlst.h>
#include <optional>

// What Avahi reports, in the forms the rest of the program uses.

// The address resolved on an interface, with the service's port. An IPv6 link-local address keeps the
// interface as its scope, without which it cannot be reached. Nothing for another family.
std::optional<SocketAddress> socketAddressFromAvahi(const AvahiAddress& address, AvahiIfIndex interface,
                                                    quint16 port);

// A TXT record as a dictionary: "key=value" gives the value's bytes ("key=" empty ones), a bare "key" null
// ones. Of a key given twice the first counts; an entry without a key is ignored.
QHash<QString, QByteArray> txtRecordFromAvahi(AvahiStringList* record);
