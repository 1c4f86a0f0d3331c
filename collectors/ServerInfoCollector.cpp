/*
 * Builds a request for a single statistic with zero samples. The protocol check sits in
 * xmlRequestWithProtocol() alone: writeRequest() writes out whatever list it returns, so for
 * protocol 1 the list is empty and no bytes are added to the request.
 */
#include "collectors/ServerInfoCollector.h"

ServerInfoCollector::ServerInfoCollector() : StatCollector(kStatType, kSampleCount, kStorageType) {
    mutableConfig().xmlNoSamples = true;
}

std::vector<XmlElement> ServerInfoCollector::xmlRequestWithProtocol(qint64 protocolVersion) {
    // Agents of the first protocol do not know the statistic.
    if (protocolVersion == 1)
        return {};
    XmlElement stat(QStringLiteral("stat"));
    stat.addAttribute(QStringLiteral("type"), kStatType);
    stat.addAttribute(QStringLiteral("samples"), QStringLiteral("0"));
    return {std::move(stat)};
}

double ServerInfoCollector::updateFrequencyForVersion(qint64 protocolVersion) const {
    (void)protocolVersion;
    return 0.0;
}

void ServerInfoCollector::writeRequest(QByteArray& bytes, const FetchAttributes& attributes) {
    for (const XmlElement& element : xmlRequestWithProtocol(attributes.protocol))
        element.writeTo(bytes);
}
