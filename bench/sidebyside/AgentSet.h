#pragma once

#include "simulator/AgentOptions.h"

#include <QByteArray>
#include <QList>
#include <QThread>

#include <functional>

// Simulated agents served from a thread of their own, so that serving them takes nothing from the thread that
// measures, nor from the agents of the other side. Agent i has the seed i + 1: two sets of the same options
// send the same figures.
class AgentSet {
public:
    // Called in the set's thread for each request that one of its agents receives.
    using RequestObserver = std::function<void(int index, const QByteArray& document)>;

    AgentSet(const AgentOptions& options, int count, RequestObserver observer = {});
    ~AgentSet();
    AgentSet(const AgentSet&) = delete;
    AgentSet& operator=(const AgentSet&) = delete;

    // One port a agent; empty when they could not all listen.
    const QList<quint16>& ports() const { return m_ports; }

private:
    QThread m_thread;
    // Lives in the set's thread, the parent of the agents.
    QObject* m_host;
    QList<quint16> m_ports;
};
