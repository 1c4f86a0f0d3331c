#pragma once

#include <QString>

// The last error of a stream, as the stream knows it: a domain, a code in that domain and, where the code
// has no system text of its own, the stream's text for it.
struct StreamError {
    enum class Domain {
        None,     // no error: a clean end of the stream
        Posix,    // code is an errno value
        NetDb,    // code is a getaddrinfo() error
        Ssl,      // code is a TLS status (see SocketError::tlsClosedAbortCode)
        Unlisted, // a failure that none of the above describes
    };

    Domain domain = Domain::None;
    qint64 code = 0;
    QString text;
};
