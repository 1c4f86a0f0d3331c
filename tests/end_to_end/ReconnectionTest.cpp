// A connected agent that goes away: the program reconnects twice, gives up on the error page, and connects
// again from its Retry button once the agent is back.
#include "RunningProgram.h"
#include "TestSupport.h"
#include "kit/NSLabel.h"
#include "kit/VNKButton.h"
#include "panels/Server.h"
#include "shell/ConnectingErrorViewController.h"
#include "shell/OrvixViewController.h"
#include "simulator/SimulatedAgent.h"

#include <gtest/gtest.h>

TEST(Reconnection, ADroppedAgentIsTriedTwiceThenRetriedFromTheErrorPage) {
    AgentOptions options;
    options.name = "Sim";
    SimulatedAgent agent(options);
    ASSERT_TRUE(agent.start());
    const quint16 port = agent.port();
    RunningProgram program("reconnection", {RunningProgram::serverRecord("sim", "Sim", port)});
    Server* server = program.server("sim");
    ASSERT_NE(server, nullptr);
    ConnectingErrorViewController* page = program.delegate().viewController()->connectingErrorView();
    auto shows = [&](VKViewController* shown) { return program.shownPage() == shown; };

    RunningProgram::click(server->sourceListItem());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return shows(server->viewController()); }));

    agent.stop();
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return shows(page) && page->line1()->text() == "Reconnecting to “Sim”"; }));
    EXPECT_EQ(page->button()->title(), "Cancel");
    EXPECT_TRUE(program.waitForLog("Server 'Sim' will try to reconnect"));
    EXPECT_TRUE(program.waitForLog("Server 'Sim' reconnection attempt 1 failed"));
    EXPECT_TRUE(program.waitForLog("Server 'Sim' Giving up after 2 reconnection attempts"));
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return page->line1()->text() == "Unable to connect to “Sim”"; }));
    EXPECT_TRUE(shows(page));
    EXPECT_EQ(page->button()->title(), "Retry");
    EXPECT_FALSE(program.log().contains("reconnection attempt 2 failed"));

    ASSERT_TRUE(agent.start(port));
    RunningProgram::click(page->button());
    EXPECT_EQ(page->line1()->text(), "Connecting to “Sim”");
    EXPECT_TRUE(TestSupport::waitUntil([&] { return shows(server->viewController()); }));
}
