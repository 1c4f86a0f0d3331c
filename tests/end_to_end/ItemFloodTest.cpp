// The whole program against an agent that reports far more network interfaces than any computer has, or new
// ones with every reply: the collector keeps at most its limit of them and says so once, the network panel
// has a tile for each held interface and no other, the rings hold only the samples that came, and the
// session goes on fetching with requests that name each interface once at most.
#include "RunningProgram.h"
#include "TestSupport.h"
#include "collectors/StatCollector.h"
#include "connection/RemoteConnectionOVS.h"
#include "graphs/HistoryGraph.h"
#include "panels/Server.h"
#include "panels/StatInterfaceNetwork.h"
#include "simulator/SimulatedAgent.h"

#include <gtest/gtest.h>

namespace {

QList<QByteArray> fetches(const SimulatedAgent& agent) {
    QList<QByteArray> found;
    for (const QByteArray& request : agent.requests())
        if (request.contains("type=\"103\""))
            found.append(request);
    return found;
}

} // namespace

struct FloodCase {
    const char* fault;
    // Interfaces the collector holds once the fault's replies came: the limit, or one reply's worth (the
    // churned interfaces); the agent's own two and its aggregate only when the last reply asked for them.
    size_t fewest;
    size_t most;
    bool saysLimit;
    bool samples;
};

void PrintTo(const FloodCase& c, std::ostream* out) {
    *out << c.fault;
}

class ItemFlood : public testing::TestWithParam<FloodCase> {};

TEST_P(ItemFlood, TheNetworkCollectorHoldsNoMoreThanItsLimitAndTheSessionGoesOn) {
    const FloodCase& c = GetParam();
    AgentFaults faults;
    ASSERT_TRUE(faults.switchOn(c.fault));
    SimulatedAgent agent;
    agent.setFaults(faults);
    ASSERT_TRUE(agent.start());
    RunningProgram program(QString("item-flood-") + c.fault,
                           {RunningProgram::serverRecord("sim", "Flooding Agent", agent.port())});
    Server* server = program.server("sim");
    ASSERT_NE(server, nullptr);
    RunningProgram::click(server->sourceListItem());
    ASSERT_TRUE(program.waitForLog("Server 'Flooding Agent' Connected", 120000));
    // Steady fetches after the first data set: replies enough to pile interfaces up. The collector and the
    // panel agree once the step of a reply is over: in its middle the new keys are in, the old not yet out.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return fetches(agent).size() >= 5 && !server->connection()->handlingReply(); }, 240000));

    StatCollector* network = server->collectorForKey("network");
    ASSERT_NE(network, nullptr);
    EXPECT_GE(network->items().size(), c.fewest);
    EXPECT_LE(network->items().size(), c.most);
    const QString limitLine = "Server 'Flooding Agent' reports more than 10000 items of 'network'";
    EXPECT_EQ(program.log().count(limitLine), c.saysLimit ? 1 : 0);

    auto* panel = dynamic_cast<StatInterfaceNetwork*>(server->interfaceWithKey("network"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->items().size(), network->items().size());
    for (const auto& item : network->items())
        ASSERT_NE(panel->itemWithKey(item->key), nullptr) << item->key.toStdString();

    // Each interface holds at most a sample a reply, and a flood without samples holds none.
    const qsizetype replies = fetches(agent).size();
    qsizetype stored = 0;
    for (const auto& item : network->items()) {
        if (item->key.startsWith("flood-"))
            stored += item->storedSlots();
    }
    if (c.samples)
        EXPECT_LE(stored, qsizetype(network->items().size()) * replies);
    else
        EXPECT_EQ(stored, 0);

    // A request names each interface once at most, and none of those that share their newest sample
    // with all the others.
    qsizetype keys = 0;
    for (const auto& item : network->items())
        keys += item->key.size() + 1;
    const QByteArray last = fetches(agent).last();
    EXPECT_LT(last.size(), (c.samples ? 0 : keys) + 4000) << last.left(300).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Faults, ItemFlood,
                         testing::Values(FloodCase{"item-flood", StatCollector::kMaxItems - 3,
                                                   StatCollector::kMaxItems, true, true},
                                         FloodCase{"bare-item-flood", StatCollector::kMaxItems - 3,
                                                   StatCollector::kMaxItems, true, false},
                                         FloodCase{"key-churn", size_t(AgentFaults::kChurnItems),
                                                   size_t(AgentFaults::kChurnItems) + 3, false, true}),
                         [](const testing::TestParamInfo<FloodCase>& info) {
                             QString name = info.param.fault;
                             return name.remove('-').toStdString();
                         });
