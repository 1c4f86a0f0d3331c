// How stream failures become the errors that the socket's owner sees.
#include "connection/SocketError.h"

#include "connection/QtSocketStream.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <netdb.h>

namespace {

TEST(SocketError, StreamErrorsKeepTheirCodeUnderTheirDomain) {
    struct Case {
        StreamError stream;
        const char* domain;
    };
    const Case cases[] = {
        {{StreamError::Domain::Posix, ECONNREFUSED, {}}, "NSPOSIXErrorDomain"},
        {{StreamError::Domain::NetDb, EAI_NONAME, {}}, "kCFStreamErrorDomainNetDB"},
        {{StreamError::Domain::Ssl, -9806, "handshake failed"}, "kCFStreamErrorDomainSSL"},
        {{StreamError::Domain::Unlisted, 99, "odd"}, "CFStreamError (unlisted domain)"},
    };
    for (const Case& test : cases) {
        const std::optional<SocketError> error = SocketError::fromStreamError(test.stream);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->domain, test.domain);
        EXPECT_EQ(error->code, test.stream.code);
        EXPECT_FALSE(error->description.isEmpty());
    }
    EXPECT_EQ(SocketError::fromStreamError({StreamError::Domain::Posix, ECONNREFUSED, {}})->description,
              QString::fromLocal8Bit(strerror(ECONNREFUSED)));
    EXPECT_EQ(SocketError::fromStreamError({StreamError::Domain::NetDb, EAI_NONAME, {}})->description,
              QString::fromLocal8Bit(gai_strerror(EAI_NONAME)));
    EXPECT_FALSE(SocketError::fromStreamError({}).has_value());
}

TEST(SocketError, OnlyAFailedHandshakeIsATlsAbort) {
    using E = QAbstractSocket::SocketError;
    struct Case {
        E error;
        bool duringHandshake;
        StreamError::Domain domain;
        bool tlsAbort;
    };
    const Case cases[] = {
        {E::SslHandshakeFailedError, true, StreamError::Domain::Ssl, true},
        {E::SslHandshakeFailedError, false, StreamError::Domain::Ssl, true},
        {E::RemoteHostClosedError, true, StreamError::Domain::Ssl, true},
        {E::RemoteHostClosedError, false, StreamError::Domain::None, false},
        {E::SslInternalError, false, StreamError::Domain::Ssl, false},
        {E::ConnectionRefusedError, false, StreamError::Domain::Posix, false},
        {E::HostNotFoundError, false, StreamError::Domain::NetDb, false},
        {E::NetworkError, true, StreamError::Domain::Posix, false},
        {E::ProxyConnectionRefusedError, false, StreamError::Domain::Unlisted, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(int(test.error));
        const StreamError stream = QtSocketStream::streamErrorFor(test.error, test.duringHandshake, "text");
        EXPECT_EQ(stream.domain, test.domain);
        const std::optional<SocketError> error = SocketError::fromStreamError(stream);
        EXPECT_EQ(error && error->isTlsAbort(), test.tlsAbort);
    }
}

TEST(SocketError, OwnErrorsHaveTheirDefaultTexts) {
    const SocketError timeout = SocketError::asyncSocketError(SocketError::ConnectTimeoutError);
    EXPECT_EQ(timeout.domain, "AsyncSocketErrorDomain");
    EXPECT_EQ(timeout.code, 2);
    EXPECT_EQ(timeout.description, "Attempt to connect to host timed out");
    EXPECT_EQ(SocketError::asyncSocketError(SocketError::CFSocketError).description,
              "General CFSocket error");
}

} // namespace
