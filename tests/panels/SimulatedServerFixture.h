#pragma once

#include "ServerFixture.h"
#include "TestSupport.h"
#include "connection/RemoteConnectionOVS.h"
#include "simulator/SimulatedAgent.h"

// A selected server connected over TLS on loopback to a simulated agent, its page shown at that size.
class SimulatedServerFixture : public ServerFixture {
protected:
    SimulatedAgent agent;

    void connectToAgent(QSize pageSize = {660, 480}) {
        ASSERT_TRUE(agent.start());
        QVariantMap settings = manualSettings("Simulated");
        settings["port"] = agent.port();
        server = makeServer(settings);
        server->didSelect();
        server->state = ServerCore::Connecting;
        server->connect();
        // The first data set is in the panels once its reply's step is over.
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] { return server->connectionStatus == 10 && !server->connection()->handlingReply(); }));
        server->forceInterfaceUpdate();
        server->viewController()->view()->resize(pageSize);
        server->viewController()->view()->show();
    }
};
