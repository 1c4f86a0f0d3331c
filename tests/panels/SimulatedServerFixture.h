#pragma once

#include "ServerFixture.h"
#include "TestSupport.h"
#include "simulator/SimulatedAgent.h"

// A server connected over TLS on loopback to a simulated agent, selected, with its page shown.
class SimulatedServerFixture : public ServerFixture {
protected:
    SimulatedAgent agent;

    void connectToAgent() {
        ASSERT_TRUE(agent.start());
        QVariantMap settings = manualSettings("Simulated");
        settings["port"] = agent.port();
        server = makeServer(settings);
        server->didSelect();
        server->state = ServerCore::Connecting;
        server->connect();
        ASSERT_TRUE(TestSupport::waitUntil([&] { return server->connectionStatus == 10; }, 15000));
        server->forceInterfaceUpdate();
        server->viewController()->view()->resize(660, 480);
        server->viewController()->view()->show();
    }
};
