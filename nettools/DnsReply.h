#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// Reading DNS replies. Every byte of a reply is untrusted: each count, length and name pointer is checked
// against the reply before it is followed, and a name pointer must lead back before the part of the name
// that led to it, so pointers can never loop.
namespace DnsReply {

// The name at the offset in the message, in presentation form ("host.example.com", with "." and "\\"
// escaped and unprintable bytes as "\DDD"); the offset moves past the name's bytes in place. Nothing for
// a name that runs off the message, uses a reserved label type, loops or exceeds 255 bytes.
std::optional<QString> readName(QByteArrayView message, qsizetype& offset);

// The host name of the first PTR record in the answer section of a successful reply; nothing when the
// reply is malformed anywhere before it, or has no such record.
std::optional<QString> firstPointerName(QByteArrayView reply);

} // namespace DnsReply
