#pragma once

// Told when the link to the local agent is up.
class OVSXPCConnectionDelegate {
public:
    virtual ~OVSXPCConnectionDelegate() = default;
    virtual void xpcConnected() = 0;
};
