#pragma once

#include <QString>

#include <functional>

// What the agent on this computer answers over the local link.
class AgentProtocol {
public:
    virtual ~AgentProtocol() = default;
    // The reply gets the agent's two version texts; it is not called when the agent does not answer.
    virtual void version(std::function<void(const QString&, const QString&)> reply) = 0;
};
