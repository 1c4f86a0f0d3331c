#pragma once

#include "connection/ServerManagerCore.h"
#include "panels/Server.h"
#include "panels/ServerManagerInterface.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

// The shell's side as a server sees it, recording what it was asked.
class RecordingInterface : public ServerManagerInterface {
public:
    QList<VKViewController*> pushed;
    QList<Server*> edited;
    QList<Server*> deletionRequests;
    const OVSVersionChecker* checker = nullptr;

    void pushViewController(VKViewController* page) override { pushed.append(page); }
    void editServer(Server* server) override { edited.append(server); }
    void requestServerDeletion(Server* server) override { deletionRequests.append(server); }
    const OVSVersionChecker* versionChecker() const override { return checker; }
};

// A server entered by hand with fresh user defaults, and replies filed into its collectors as the protocol
// client files them.
class ServerFixture : public testing::Test {
protected:
    UserDefaults defaults;
    ServerManagerCore manager{defaults};
    RecordingInterface interface;
    std::unique_ptr<Server> server;

    ServerFixture();

    static QVariantMap manualSettings(const QString& name = "Alpha");
    static QVariantMap displayModes(int cpu);
    std::unique_ptr<Server> makeServer(const QVariantMap& settings);

    // One reply: the collectors of the types it names are made, the reply is parsed, item changes are
    // told, and the server hears of the data as after every reply of a connected agent.
    void reply(const std::string& statistics);
    // The same up to the server's news of the data: what the panels finish once the reply is filed waits.
    void fileReply(const std::string& statistics);
    // A live CPU sample of that identifier.
    static std::string cpuSample(int identifier, double user, double system, double nice);
    // Connected as after the first data set of an agent on that platform.
    void connectAs(qint64 platform, const std::string& firstReply);
};
