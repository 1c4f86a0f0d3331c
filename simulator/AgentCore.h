#pragma once

#include "simulator/AgentOptions.h"
#include "simulator/SimulatedComputer.h"

#include <QString>

// What every connection of one agent shares: its options and faults, its clock, its session and the computer
// it watches. No sockets: replies can be made from it alone.
class AgentCore {
public:
    explicit AgentCore(AgentOptions options);

    const AgentOptions& options() const { return m_options; }
    AgentFaults& faults() { return m_options.faults; }
    const AgentFaults& faults() const { return m_options.faults; }
    const SimulatedComputer& computer() const { return m_computer; }

    double now() const;
    qint64 session() const { return m_session; }
    void changeSession() { ++m_session; }
    QString uuid() const;
    QString model() const;
    QString osVersion() const;

private:
    AgentOptions m_options;
    SimulatedComputer m_computer;
    qint64 m_session;
};
