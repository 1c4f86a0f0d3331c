/*
 * Gives the simulated agent its clock, identity, model and system version, all derived from its
 * options; the computer and session members start from the same clock.
 */
#include "simulator/AgentCore.h"

#include <QDateTime>
#include <QUuid>

#include <cmath>

namespace {

constexpr int desktopPlatform = 7;

// Seconds with a fraction: 1500 ms become 1.5.
double readClock(const AgentOptions& options) {
    return options.clock ? options.clock() : QDateTime::currentMSecsSinceEpoch() / 1000.0;
}

} // namespace

AgentCore::AgentCore(AgentOptions options)
    : m_options(std::move(options))
    , m_computer(m_options.seed, readClock(m_options), m_options.name, m_options.platform)
    , m_session(qint64(std::floor(readClock(m_options)))) {}

double AgentCore::now() const {
    return readClock(m_options);
}

// A version 5 UUID is a hash of namespace and name, so the same agent name and seed give the same
// identity on every run.
QString AgentCore::uuid() const {
    static const QUuid agents(QStringLiteral("{3f0d6a52-8b1e-4c7a-9d21-5e4b7c9a0f13}"));
    const QString identity = m_options.name + QLatin1Char('/') + QString::number(m_options.seed);
    return QUuid::createUuidV5(agents, identity).toString(QUuid::WithoutBraces).toUpper();
}

QString AgentCore::model() const {
    if (!m_options.model.isEmpty())
        return m_options.model;
    return m_options.platform == desktopPlatform ? QStringLiteral("Macmini6,2") : QStringLiteral("PC");
}

QString AgentCore::osVersion() const {
    return m_options.platform == desktopPlatform ? QStringLiteral("10.15.7") : QStringLiteral("6.1.0");
}
