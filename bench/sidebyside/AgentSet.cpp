/*
 * Serves the simulated agents from one extra thread: the constructor moves a host object there,
 * then creates, starts and connects the agents inside that thread. The call blocks, so the list of
 * ports is settled before the constructor returns. The destructor goes the other way: agents
 * deleted in their own thread, then the thread stopped, then the host deleted.
 */
#include "AgentSet.h"

#include "simulator/SimulatedAgent.h"

AgentSet::AgentSet(const AgentOptions& options, int count, RequestObserver observer) : m_host(new QObject) {
    m_host->moveToThread(&m_thread);
    m_thread.start();
    QMetaObject::invokeMethod(
        m_host,
        [&] {
            for (int i = 0; i < count; ++i) {
                AgentOptions agentOptions = options;
                agentOptions.name = QStringLiteral("Agent %1").arg(i + 1);
                agentOptions.seed = quint64(i + 1);
                auto* agent = new SimulatedAgent(agentOptions, m_host);
                if (!agent->start()) {
                    // One agent that cannot listen voids the whole set; those already started stay
                    // children of the host until the destructor.
                    m_ports.clear();
                    return;
                }
                m_ports.append(agent->port());
                // The agent keeps every request for the tests; a long run keeps none.
                QObject::connect(agent, &SimulatedAgent::requestReceived, agent,
                                 [agent, i, observer](const QByteArray& document) {
                                     if (observer)
                                         observer(i, document);
                                     agent->clearRequests();
                                 });
            }
        },
        Qt::BlockingQueuedConnection);
}

AgentSet::~AgentSet() {
    QMetaObject::invokeMethod(
        m_host,
        [this] {
            // A copy, because each deletion takes the agent out of the host's own list of
            // children.
            const QObjectList agents = m_host->children();
            qDeleteAll(agents);
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    delete m_host;
}
