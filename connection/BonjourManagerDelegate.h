#pragma once

#include "connection/BonjourService.h"

#include <QString>

// What the Bonjour browser reports to the server list.
class BonjourManagerDelegate {
public:
    virtual ~BonjourManagerDelegate() = default;

    // A resolved service whose TXT record gives a "name": add its server, or refresh the one of the same
    // service name.
    virtual void addBonjourServerWithService(const BonjourService&) {}
    // The same record also gives the computer's "model".
    virtual void setModelOfBonjourServer(const BonjourService&, const QString&) {}
    // The service is gone from every interface.
    virtual void removeServerWithBonjourService(const BonjourService&) {}
};
