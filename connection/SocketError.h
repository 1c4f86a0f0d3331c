#pragma once

#include "connection/StreamError.h"

#include <QString>

#include <optional>

// An error as the socket and its owner report it: a domain, a code and a description for people.
struct SocketError {
    // The socket's own failures, in the domain asyncSocketDomain.
    enum AsyncSocketError : qint64 {
        CFSocketError = -1,
        CanceledError = 1,
        ConnectTimeoutError = 2,
        ReadMaxedOutError = 3,
        ReadTimeoutError = 4,
        WriteTimeoutError = 5,
    };

    static constexpr const char* asyncSocketDomain = "AsyncSocketErrorDomain";
    static constexpr const char* posixDomain = "NSPOSIXErrorDomain";
    static constexpr const char* netDbDomain = "kCFStreamErrorDomainNetDB";
    static constexpr const char* sslDomain = "kCFStreamErrorDomainSSL";
    static constexpr const char* unlistedDomain = "CFStreamError (unlisted domain)";
    // The TLS connection was closed by an error: a failed or refused handshake.
    static constexpr qint64 tlsClosedAbortCode = -9806;
    // A TLS failure after the handshake: a record that does not decrypt, the TLS library's own fault.
    static constexpr qint64 tlsInternalCode = -9810;

    QString domain;
    qint64 code = 0;
    QString description;

    // The description comes from the strings table "AsyncSocket" when it has one, else the default text.
    static SocketError asyncSocketError(AsyncSocketError code);
    static SocketError unsupportedRemoteAddress();
    static SocketError unsupportedInterfaceAddress();
    // Nothing for a clean end of the stream.
    static std::optional<SocketError> fromStreamError(const StreamError& error);

    bool isTlsAbort() const { return domain == sslDomain && code == tlsClosedAbortCode; }
};
