#pragma once

#include "HttpsTestServer.h"
#include "connection/OVSVersionChecker.h"

#include <QByteArray>

#include <memory>

class UserDefaults;

// The published agent builds, as a version checker fetched them from a version document served over TLS on
// loopback.
class PublishedVersions {
public:
    explicit PublishedVersions(UserDefaults& defaults) : m_defaults(defaults) {}

    // A new checker that has fetched the document; null when the fetch did not finish.
    const OVSVersionChecker* publish(const QByteArray& document);

private:
    UserDefaults& m_defaults;
    HttpsTestServer m_https;
    std::unique_ptr<OVSVersionChecker> m_checker;
};
