#pragma once

#include "connection/TlsSettings.h"

// A TLS start: one marker shared by the read and the write queue, so that the handshake waits for every
// earlier packet on both sides and holds back every later one.
struct AsyncSpecialPacket {
    TlsSettings tlsSettings;
};
