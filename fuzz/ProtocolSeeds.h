#pragma once

#include "Seeds.h"

// Sessions of the program's client with the simulated agent, in every way the agent can be set up or made
// to misbehave: the agent's side for the stream target, the statistics bodies for the reply-bodies target.
namespace ProtocolSeeds {

struct Corpora {
    Seeds agentStream;
    Seeds replyBodies;
};

Corpora record();

} // namespace ProtocolSeeds
