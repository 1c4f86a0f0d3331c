// How stream failures become the errors that the socket's owner sees.
#include "connection/SocketError.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <netdb.h>

namespace {

TEST(SocketError, StreamErrorsKeepTheirCodeUnderTheirDomain) {
    struct Case {
        StreamError stream;
        const char* domain;
    };
    // The first two cases bring no text, so their description has to come from the system; the
    // last two bring their own. An unlisted domain still yields an error with its code intact, 99
    // here, rather than being dropped.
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
    // Posix codes are errno values and get their text from strerror.
    EXPECT_EQ(SocketError::fromStreamError({StreamError::Domain::Posix, ECONNREFUSED, {}})->description,
              QString::fromLocal8Bit(strerror(ECONNREFUSED)));
    // Resolver codes are numbered separately from errno, so they need gai_strerror; strerror would
    // give an unrelated text.
    EXPECT_EQ(SocketError::fromStreamError({StreamError::Domain::NetDb, EAI_NONAME, {}})->description,
              QString::fromLocal8Bit(gai_strerror(EAI_NONAME)));
    // A default stream error means that nothing failed, and gives no SocketError at all. Callers
    // have to test the optional before they read it.
    EXPECT_FALSE(SocketError::fromStreamError({}).has_value());
}

TEST(SocketError, OwnErrorsHaveTheirDefaultTexts) {
    const SocketError timeout = SocketError::asyncSocketError(SocketError::ConnectTimeoutError);
    EXPECT_EQ(timeout.domain, "AsyncSocketErrorDomain");
    // The number is compared as a literal, so that reordering the enumeration shows up here.
    EXPECT_EQ(timeout.code, 2);
    EXPECT_EQ(timeout.description, "Attempt to connect to host timed out");
    EXPECT_EQ(SocketError::asyncSocketError(SocketError::CFSocketError).description,
              "General CFSocket error");
}

} // namespace
