#pragma once

#include <cstdint>
#include <functional>

class SocketWatchSet;

// Watches one socket for reading and for writing, as a pair of QSocketNotifiers would, but through one epoll
// set per thread that the event loop sees as a single descriptor. The loop's own wait looks at every
// descriptor it watches on each pass, so that hundreds of connections would make every pass cost hundreds of
// looks; here a pass costs what is ready.
//
// The callbacks run from the event loop; one may destroy its watch, or any other. An error or a hang-up is
// told to each direction that is watched. The watch must go before its descriptor is closed.
class SocketWatch {
public:
    SocketWatch(int descriptor, std::function<void()> readable, std::function<void()> writable);
    ~SocketWatch();
    SocketWatch(const SocketWatch&) = delete;
    SocketWatch& operator=(const SocketWatch&) = delete;

    void setReadWatched(bool watched);
    void setWriteWatched(bool watched);

private:
    friend class SocketWatchSet;
    SocketWatchSet& m_set;
    int m_descriptor;
    std::uint64_t m_id;
    std::function<void()> m_readable;
    std::function<void()> m_writable;
    bool m_read = false;
    bool m_write = false;
    bool m_inSet = false;
};
