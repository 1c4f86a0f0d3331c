#pragma once

#include "simulator/RequestDocument.h"
#include "simulator/SmoothNoise.h"
#include "simulator/statistics/SimulatedStatistic.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The computer that a simulated agent watches: every statistic type of the protocol, with figures that follow
// from the seed and the time alone.
class SimulatedComputer {
public:
    SimulatedComputer(quint64 seed, double startTime, QString name, int platform);
    ~SimulatedComputer();

    // The statistics document (root "ovk" of type "104") that answers a fetch: the "stat" children of the
    // statistics it knows, in the order the fetch asks for them; with copies of items, as the fault that
    // floods every statistic asks.
    QByteArray statistics(const RequestDocument& fetch, double now, qint64 session, int protocol,
                          ItemCopies copies = {}) const;

    double bootTime() const { return m_bootTime; }
    QStringList types() const;

private:
    const SimulatedStatistic* statistic(const QString& type) const;

    SmoothNoise m_noise;
    double m_bootTime;
    QString m_name;
    int m_platform;
    std::vector<std::unique_ptr<SimulatedStatistic>> m_statistics;
};
