#pragma once

#include "ReplyReader.h"

#include <cstdint>
#include <deque>
#include <openssl/ssl.h>
#include <string>
#include <sys/types.h>

// One connection of the floor to an agent: a non-blocking socket, TLS on it when a context is given, and the
// requests sent one at a time, each once the reply to the one before has been read, as the client does.
class FloorConnection {
public:
    FloorConnection(int index, uint16_t port, SSL_CTX* tls);
    ~FloorConnection();
    FloorConnection(const FloorConnection&) = delete;
    FloorConnection& operator=(const FloorConnection&) = delete;

    // Starts connecting to 127.0.0.1; false when that failed at once.
    bool open();
    int fd() const { return m_fd; }
    int index() const { return m_index; }
    // The epoll events it waits for.
    uint32_t events() const;
    // Queues a request; false once the connection has failed.
    bool send(std::string request);
    // Handles what epoll reported; false once the connection has failed or the agent has closed it.
    bool handle(uint32_t events);

    const std::string& failure() const { return m_failure; }
    uint64_t replies() const { return m_replies; }
    uint64_t bytesRead() const { return m_bytesRead; }

private:
    enum class State { Connecting, Handshaking, Open, Failed };

    bool finishConnecting();
    bool handshake();
    bool readAvailable();
    bool flush();
    bool sendNext();
    // Bytes moved, 0 when the socket would block, -1 when it failed or closed.
    ssize_t receive(char* data, size_t length);
    ssize_t transmit(const char* data, size_t length);
    // The same for the answer of a TLS read or write.
    ssize_t tlsResult(int count);
    bool fail(const std::string& reason);

    int m_index;
    uint16_t m_port;
    SSL_CTX* m_tls;
    SSL* m_ssl = nullptr;
    int m_fd = -1;
    State m_state = State::Connecting;
    // TLS needs the socket writable before it can go on.
    bool m_tlsWantsWrite = false;
    std::deque<std::string> m_queue;
    std::string m_output;
    size_t m_written = 0;
    bool m_inFlight = false;
    ReplyReader m_reader;
    std::string m_failure;
    uint64_t m_replies = 0;
    uint64_t m_bytesRead = 0;
};
