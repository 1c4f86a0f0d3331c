// A connected agent that goes away: the program reconnects twice, gives up on the error page, and connects
// again from its Retry button once the agent is back. A first data set that cannot be read fails an attempt
// as a lost connection does.
#include "RunningProgram.h"
#include "TestSupport.h"
#include "kit/NSLabel.h"
#include "kit/VNKButton.h"
#include "panels/Server.h"
#include "shell/ConnectingErrorViewController.h"
#include "shell/OrvixViewController.h"
#include "simulator/SimulatedAgent.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// The program with one server entered by hand, "Sim", on a simulated agent.
class Reconnection : public testing::Test {
protected:
    std::unique_ptr<SimulatedAgent> agent;
    quint16 port = 0;
    std::unique_ptr<RunningProgram> program;
    Server* server = nullptr;
    ConnectingErrorViewController* page = nullptr;

    void SetUp() override {
        AgentOptions options;
        options.name = "Sim";
        agent = std::make_unique<SimulatedAgent>(options);
        ASSERT_TRUE(agent->start());
        port = agent->port();
        program = std::make_unique<RunningProgram>(
            "reconnection", QVariantList{RunningProgram::serverRecord("sim", "Sim", port)});
        server = program->server("sim");
        ASSERT_NE(server, nullptr);
        page = program->delegate().viewController()->connectingErrorView();
    }

    bool shows(VKViewController* shown) { return program->shownPage() == shown; }
    bool showsServer(int timeoutMs = TestSupport::patienceMs) {
        return TestSupport::waitUntil([&] { return shows(server->viewController()); }, timeoutMs);
    }
    bool showsError(int timeoutMs = TestSupport::patienceMs) {
        return TestSupport::waitUntil(
            [&] { return shows(page) && page->line1()->text() == "Unable to connect to “Sim”"; }, timeoutMs);
    }
};

TEST_F(Reconnection, ADroppedAgentIsTriedTwiceThenRetriedFromTheErrorPage) {
    RunningProgram::click(server->sourceListItem());
    ASSERT_TRUE(showsServer());

    agent->stop();
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return shows(page) && page->line1()->text() == "Reconnecting to “Sim”"; }));
    EXPECT_EQ(page->button()->title(), "Cancel");
    EXPECT_TRUE(program->waitForLog("Server 'Sim' will try to reconnect"));
    EXPECT_TRUE(program->waitForLog("Server 'Sim' reconnection attempt 1 failed"));
    EXPECT_TRUE(program->waitForLog("Server 'Sim' Giving up after 2 reconnection attempts"));
    ASSERT_TRUE(showsError());
    EXPECT_EQ(page->button()->title(), "Retry");
    EXPECT_FALSE(program->log().contains("reconnection attempt 2 failed"));

    ASSERT_TRUE(agent->start(port));
    RunningProgram::click(page->button());
    EXPECT_EQ(page->line1()->text(), "Connecting to “Sim”");
    EXPECT_TRUE(showsServer());
}

TEST_F(Reconnection, AFirstDataSetThatCannotBeReadFailsTheAttempt) {
    AgentFaults damaged;
    damaged.damagedFirstBody = true;
    agent->setFaults(damaged);
    RunningProgram::click(server->sourceListItem());
    EXPECT_TRUE(program->waitForLog(
        "Server 'Sim' disconnection reason 'The server's first data could not be read'"));
    ASSERT_TRUE(showsError());
    EXPECT_EQ(server->connectionStatus, 0);

    agent->setFaults(AgentFaults());
    RunningProgram::click(page->button());
    ASSERT_TRUE(showsServer());

    // Connected, the agent comes back damaging every first data set: both attempts fail, and the program
    // gives up.
    agent->stop();
    agent->setFaults(damaged);
    ASSERT_TRUE(agent->start(port));
    EXPECT_TRUE(program->waitForLog("Server 'Sim' reconnection attempt 1 failed"));
    EXPECT_TRUE(program->waitForLog("Server 'Sim' Giving up after 2 reconnection attempts"));
    EXPECT_TRUE(showsError());
}

} // namespace
