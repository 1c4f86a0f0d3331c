#pragma once

#include "collectors/StatCollector.h"

// Asks an agent of protocol 2 or later to describe itself; keeps nothing of the answer.
class ServerInfoCollector : public StatCollector {
public:
    static constexpr const char* kStatType = "serverinfo";

    ServerInfoCollector();

    // Replaces the base first-fetch child.
    static std::vector<XmlElement> xmlRequestWithProtocol(qint64 protocolVersion);

    // Due at every check.
    double updateFrequencyForVersion(qint64 protocolVersion) const override;
    void writeRequest(QByteArray& bytes, const FetchAttributes& attributes) override;
};
