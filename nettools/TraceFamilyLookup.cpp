/*
 * Resolves the host in work() and posts the verdict, with the callback tested only when the posted
 * function runs.
 */
#include "nettools/TraceFamilyLookup.h"

#include "nettools/InetAddress.h"

#include <algorithm>

void TraceFamilyLookup::lookUp(const QString& host) {
    m_host = host;
    start();
}

void TraceFamilyLookup::work() {
    const QList<InetAddress> answers = InetAddress::lookUp(m_host);
    // all_of holds for an empty list, hence the separate isEmpty() test.
    const bool ipv6Only =
        !answers.isEmpty() && std::all_of(answers.begin(), answers.end(), [](const InetAddress& address) {
            return address.family() == AF_INET6;
        });
    post([this, ipv6Only] {
        if (m_callback)
            m_callback(this, ipv6Only);
    });
}
