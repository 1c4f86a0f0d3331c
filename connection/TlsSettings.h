#pragma once

// What a TLS start asks of the stream: the client role, no certificate of our own, and any protocol version
// from TLS 1.0 to the newest.
struct TlsSettings {
    // Agents present certificates of their own making, so their chains are not checked by default.
    bool validatesCertificateChain = false;
};
