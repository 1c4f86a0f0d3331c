#pragma once

#include "simulator/AgentCore.h"
#include "simulator/AgentReply.h"
#include "simulator/RequestDocument.h"

#include <optional>

// The agent's side of one connection: answers each request with exactly one reply, and remembers what the
// client said about itself and whether it has been let in.
class AgentSession {
public:
    explicit AgentSession(AgentCore& agent, bool authorised = false);

    AgentReply answer(const RequestDocument& request);
    // The reply that the client's next request will get, made now (the merge fault): the details after the
    // hello, the next fetch's after a fetch; none for any other request.
    std::optional<AgentReply> answerAhead(const RequestDocument& answered);

private:
    AgentReply hello(const RequestDocument& request);
    AgentReply details();
    AgentReply passcode(const RequestDocument& request);
    AgentReply fetch(const RequestDocument& request);
    bool asksForAuthorisation() const { return !m_agent.options().passcode.isEmpty(); }

    AgentCore& m_agent;
    bool m_authorised;
    bool m_clientInflates = true;
    // Fetches answered, for faults that change from one reply to the next.
    qint64 m_fetchesAnswered = 0;
};
