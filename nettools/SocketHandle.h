#pragma once

// A socket descriptor that is closed when its handle goes.
class SocketHandle {
public:
    explicit SocketHandle(int descriptor = -1) : m_descriptor(descriptor) {}
    ~SocketHandle() { reset(); }
    SocketHandle(SocketHandle&& other) noexcept : m_descriptor(other.release()) {}
    SocketHandle& operator=(SocketHandle&& other) noexcept;
    SocketHandle(const SocketHandle&) = delete;
    SocketHandle& operator=(const SocketHandle&) = delete;

    int get() const { return m_descriptor; }
    bool isValid() const { return m_descriptor >= 0; }
    void reset(int descriptor = -1);
    int release();
    // Sets an integer socket option; whether the system took it.
    bool setOption(int level, int option, int value) const;

private:
    int m_descriptor;
};
