/*
 * Builds the errors that the socket reports, each with its domain, code and readable description.
 * The socket's own codes get their text from a table by way of the translations; stream errors get
 * theirs from the system or bring it along.
 */
#include "connection/SocketError.h"

#include "platform/Translations.h"

#include <cstring>
#include <netdb.h>

namespace {

struct OwnError {
    SocketError::AsyncSocketError code;
    const char* key;
    const char* text;
};

// Each row pairs a code with its key in the strings table and the default text. A new code needs a
// row here to have a description.
constexpr OwnError ownErrors[] = {
    {SocketError::CFSocketError, "AsyncSocketCFSocketError", "General CFSocket error"},
    {SocketError::CanceledError, "AsyncSocketCanceledError", "Connection canceled"},
    {SocketError::ConnectTimeoutError, "AsyncSocketConnectTimeoutError",
     "Attempt to connect to host timed out"},
    {SocketError::ReadMaxedOutError, "AsyncSocketReadMaxedOutError",
     "Read operation reached set maximum length"},
    {SocketError::ReadTimeoutError, "AsyncSocketReadTimeoutError", "Read operation timed out"},
    {SocketError::WriteTimeoutError, "AsyncSocketWriteTimeoutError", "Write operation timed out"},
};

} // namespace

SocketError SocketError::asyncSocketError(AsyncSocketError code) {
    for (const OwnError& own : ownErrors) {
        if (own.code == code)
            return {asyncSocketDomain, code, translatedString(own.key, own.text, "AsyncSocket")};
    }
    // A code without a row keeps its domain and number but has an empty description.
    return {asyncSocketDomain, code, {}};
}

// Shares its code with the general socket error, so only the description tells them apart.
SocketError SocketError::unsupportedRemoteAddress() {
    return {asyncSocketDomain, CFSocketError, "Remote address is not IPv4 or IPv6"};
}

SocketError SocketError::unsupportedInterfaceAddress() {
    return {asyncSocketDomain, CFSocketError, "Interface address is not IPv4 or IPv6"};
}

std::optional<SocketError> SocketError::fromStreamError(const StreamError& error) {
    switch (error.domain) {
    case StreamError::Domain::None:
        return std::nullopt;
    case StreamError::Domain::Posix:
        // On Linux, code 111 reads "Connection refused". The text is copied at once, since
        // strerror may reuse its buffer.
        return SocketError{posixDomain, error.code, QString::fromLocal8Bit(strerror(int(error.code)))};
    case StreamError::Domain::NetDb:
        // Resolver codes are numbered apart from errno, so they need gai_strerror.
        return SocketError{netDbDomain, error.code, QString::fromLocal8Bit(gai_strerror(int(error.code)))};
    case StreamError::Domain::Ssl:
        return SocketError{sslDomain, error.code, error.text};
    case StreamError::Domain::Unlisted:
        return SocketError{unlistedDomain, error.code, error.text};
    }
    return std::nullopt;
}
