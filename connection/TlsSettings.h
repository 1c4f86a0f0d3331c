#pragma once

// What a TLS start asks of the stream: the client role, no certificate of our own and the lowest protocol
// version that the TLS library allows.
struct TlsSettings {
    // Agents present certificates of their own making, so their chains are not checked by default.
    bool validatesCertificateChain = false;
};
