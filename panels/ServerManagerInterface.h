#pragma once

class OVSVersionChecker;
class Server;
class VKViewController;

// What the interface half of a server asks of the window's server manager, which the shell provides:
// pushing a details page, editing the server and asking to delete it, and the published agent builds.
class ServerManagerInterface {
public:
    virtual ~ServerManagerInterface() = default;
    // Slides the page in over the current one.
    virtual void pushViewController(VKViewController* page) = 0;
    virtual void editServer(Server* server) = 0;
    // Asks the user to confirm first.
    virtual void requestServerDeletion(Server* server) = 0;
    // The agent builds published for each platform; none when the program does not ask for them.
    virtual const OVSVersionChecker* versionChecker() const { return nullptr; }
};
