/*
 * Keeps ownership of a descriptor with one handle at a time: -1 means none, and moving empties the
 * source through release(), so the descriptor is closed once.
 */
#include "nettools/SocketHandle.h"

#include <sys/socket.h>
#include <unistd.h>

SocketHandle& SocketHandle::operator=(SocketHandle&& other) noexcept {
    if (this != &other)
        reset(other.release());
    return *this;
}

void SocketHandle::reset(int descriptor) {
    if (m_descriptor >= 0)
        close(m_descriptor);
    m_descriptor = descriptor;
}

int SocketHandle::release() {
    const int descriptor = m_descriptor;
    m_descriptor = -1;
    return descriptor;
}

bool SocketHandle::setOption(int level, int option, int value) const {
    return setsockopt(m_descriptor, level, option, &value, sizeof value) == 0;
}
