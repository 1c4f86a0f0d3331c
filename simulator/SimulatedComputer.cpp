/*
 * Builds the statistics document for a fetch by passing each requested "stat" to the statistic
 * object of that type. The constructor sets up the noise source, the boot time and the list of
 * statistics once; after that, answers are written through const methods that share one XML writer
 * and one context per document.
 */
#include "simulator/SimulatedComputer.h"

#include "simulator/statistics/CoreStorageStatistic.h"
#include "simulator/statistics/CpuStatistic.h"
#include "simulator/statistics/DiskActivityStatistic.h"
#include "simulator/statistics/DiskInfoStatistic.h"
#include "simulator/statistics/LoadStatistic.h"
#include "simulator/statistics/MemoryStatistic.h"
#include "simulator/statistics/NetworkStatistic.h"
#include "simulator/statistics/ProcessesStatistic.h"
#include "simulator/statistics/RaidStatistic.h"
#include "simulator/statistics/SensorsStatistic.h"
#include "simulator/statistics/ServerInfoStatistic.h"
#include "simulator/statistics/SmartStatistic.h"
#include "simulator/statistics/SoftRaidStatistic.h"
#include "simulator/statistics/UptimeStatistic.h"
#include "simulator/statistics/VolumesStatistic.h"

#include <QXmlStreamWriter>

#include <cmath>

// The boot time is computed in the body because it draws on m_noise, which must be constructed
// first. A coin of 0.5, for example, puts it 86400 * 5.5 = 475200 seconds before startTime,
// rounded down to a whole second.
SimulatedComputer::SimulatedComputer(quint64 seed, double startTime, QString name, int platform)
    : m_noise(seed)
    , m_name(std::move(name))
    , m_platform(platform) {
    // Up for two to nine days when the agent starts.
    m_bootTime = std::floor(startTime - 86400 * (2 + 7 * m_noise.coin(SmoothNoise::channel(u"boot"), 0)));
    // The order here is the order in which types() lists them; lookup goes by type and does not
    // depend on it.
    m_statistics.push_back(std::make_unique<CpuStatistic>());
    m_statistics.push_back(std::make_unique<UptimeStatistic>());
    m_statistics.push_back(std::make_unique<SensorsStatistic>());
    m_statistics.push_back(std::make_unique<VolumesStatistic>());
    m_statistics.push_back(std::make_unique<MemoryStatistic>());
    m_statistics.push_back(std::make_unique<DiskActivityStatistic>());
    m_statistics.push_back(std::make_unique<NetworkStatistic>());
    m_statistics.push_back(std::make_unique<LoadStatistic>());
    m_statistics.push_back(std::make_unique<SmartStatistic>());
    m_statistics.push_back(std::make_unique<DiskInfoStatistic>());
    m_statistics.push_back(std::make_unique<RaidStatistic>());
    m_statistics.push_back(std::make_unique<SoftRaidStatistic>());
    m_statistics.push_back(std::make_unique<ServerInfoStatistic>());
    m_statistics.push_back(std::make_unique<CoreStorageStatistic>());
    m_statistics.push_back(std::make_unique<ProcessesStatistic>());
}

SimulatedComputer::~SimulatedComputer() = default;

QStringList SimulatedComputer::types() const {
    QStringList types;
    for (const auto& statistic : m_statistics)
        types.append(statistic->type());
    return types;
}

// A linear search that returns the first match, or nullptr for an unknown type. The pointer stays
// owned by m_statistics.
const SimulatedStatistic* SimulatedComputer::statistic(const QString& type) const {
    for (const auto& statistic : m_statistics) {
        if (statistic->type() == type)
            return statistic.get();
    }
    return nullptr;
}

QByteArray SimulatedComputer::statistics(const RequestDocument& fetch, double now, qint64 session,
                                         int protocol, ItemCopies copies) const {
    QByteArray document;
    QXmlStreamWriter xml(&document);
    xml.writeStartElement(QStringLiteral("ovk"));
    xml.writeAttribute(QStringLiteral("type"), QStringLiteral("104"));
    // The root always gets a closing tag: an agent of protocol 1 sends this document as the reply itself,
    // which a client reads up to "</ovk>".
    xml.writeCharacters(QString());
    // One context serves the whole document, so all its statistics are given the same time,
    // session and protocol.
    ReplyContext context{xml, m_noise, now, m_bootTime, session, protocol, m_platform, m_name, copies};
    // Unknown types are skipped without an error, and a type asked for twice is answered twice.
    // When nothing matches, the document is just the root, opened and closed.
    for (const StatRequest& request : fetch.stats()) {
        if (const SimulatedStatistic* asked = statistic(request.type))
            asked->answer(request, context);
    }
    xml.writeEndElement();
    return document;
}
