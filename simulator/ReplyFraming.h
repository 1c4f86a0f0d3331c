#pragma once

#include "simulator/AgentFaults.h"
#include "simulator/AgentReply.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

// How replies go on the wire: a header is one "ovk" element with a closing tag (clients read up to
// "</ovk>"); statistics follow a "105" header that gives their length, compressed when "c" is present, or,
// from an agent of protocol 1, stand alone as the reply.
namespace ReplyFraming {

using Attributes = QList<std::pair<QString, QString>>;

QByteArray header(const Attributes& attributes);
// The reply that carries a statistics document, spoilt by the faults that concern framing, compression and
// the connection's end.
AgentReply statistics(const QByteArray& body, const AgentFaults& faults, bool compress, int protocol);
// The document with "stat" elements of scales that do not exist put in before its end.
QByteArray withScalesOutOfRange(const QByteArray& body, double now, qint64 session);
// The document with a live network element put in before its end that lists `count` interfaces keyed
// "flood-<first>" on, each with a sample of the newest identifier or without samples.
QByteArray withInterfaces(const QByteArray& body, double now, qint64 session, qint64 first, int count,
                          bool withSamples);
// The document broken off halfway into bad XML; it still ends with "</ovk>".
QByteArray malformed(const QByteArray& body);

} // namespace ReplyFraming
