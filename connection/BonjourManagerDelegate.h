#pragma once

#include "connection/BonjourService.h"

#include <QString>

#include <memory>

// What the Bonjour browser reports to the server list.
class BonjourManagerDelegate {
public:
    virtual ~BonjourManagerDelegate() = default;

    // A resolved service whose TXT record gives a "name": add its server, or refresh the one of the same
    // service name.
    virtual void addBonjourServerWithService(const std::shared_ptr<BonjourService>&) {}
    // The same record also gives the computer's "model".
    virtual void setModelOfBonjourServer(const std::shared_ptr<BonjourService>&, const QString&) {}
    // The service is gone from every interface.
    virtual void removeServerWithBonjourService(const std::shared_ptr<BonjourService>&) {}
};
