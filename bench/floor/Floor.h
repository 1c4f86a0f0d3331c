#pragma once

#include "FloorConnection.h"
#include "ReplayScript.h"

#include <deque>
#include <memory>
#include <openssl/ssl.h>
#include <vector>

// The floor's one thread: connects to every agent that the script names, sends each request of the script
// when it falls due and reads every reply in the pass in which its bytes arrive, all from one epoll loop.
class Floor {
public:
    // Reads the script from a pipe or FIFO; with `tls`, every connection starts TLS first.
    Floor(int script, bool tls);
    ~Floor();
    Floor(const Floor&) = delete;
    Floor& operator=(const Floor&) = delete;

    // Runs until the script ends; answers the exit status.
    int run();

private:
    // False once the script has ended.
    bool readScript();
    void take(ReplayScript::Entry entry);
    void sendDue();
    int millisecondsToNextDue() const;
    void handle(FloorConnection& connection, uint32_t events);
    void watch(FloorConnection& connection);
    void dropFailed(FloorConnection& connection);
    int summary() const;

    int m_epoll;
    int m_script;
    SSL_CTX* m_tls = nullptr;
    ReplayScript::Reader m_reader;
    // By agent index; the events each is watched for beside it.
    std::vector<std::unique_ptr<FloorConnection>> m_connections;
    std::vector<uint32_t> m_watched;
    // In the order of their times: the script lists them as they happened.
    std::deque<ReplayScript::Request> m_due;
    int m_failures = 0;
};
