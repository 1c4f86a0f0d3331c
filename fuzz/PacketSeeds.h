#pragma once

#include "Seeds.h"

// Replies of a name server to a reverse lookup of 127.0.0.1, and the ICMP packets that reach ping and the
// trace, made as the peers would make them.
namespace PacketSeeds {

Seeds dnsReplies();
Seeds icmpPackets();

} // namespace PacketSeeds
