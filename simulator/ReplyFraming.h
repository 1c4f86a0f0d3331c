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
// The document with a history element put in before its end that brings AgentFaults::kHistoryFloodItems
// items, keyed "flood-<number>", AgentFaults::kHistoryFloodSamples samples each (bare "s" elements, the most
// that a body of the read limit holds). Round r floods scale 1 + r % 7 of the r / 7-th of network, disks,
// disk activity and sensors, over again after the last; the live elements put in before it, "partial", keep
// the items of every statistic flooded so far.
QByteArray withHistoryFlood(const QByteArray& body, double now, qint64 session, qint64 round);
// The document with a live network element put in before its end that lists as many interfaces, each with a
// sample, as make the document `size` bytes long; spaces fill the rest.
QByteArray filledTo(const QByteArray& body, double now, qint64 session, qint64 size);
// The document with an element put in before its end that wraps one token between `opening` and `closing`,
// filled with "x" to make the document `size` bytes long.
QByteArray withHugeToken(const QByteArray& body, const QByteArray& opening, const QByteArray& closing,
                         qint64 size);
// The document with elements put in before its end that make it `size` bytes long, each name new: one element
// "<a0/><a1/>…" after another, or elements "<x b0="" b1="" …/>" whose attributes' names never repeat.
QByteArray withDistinctNames(const QByteArray& body, bool attributes, qint64 size);
// The document broken off halfway into bad XML; it still ends with "</ovk>".
QByteArray malformed(const QByteArray& body);
// The document with headers put in before its end: one of each type from "100" to "105" under the root, and a
// "101" that asks for a passcode and changes the session one level deeper.
QByteArray withNestedHeaders(const QByteArray& body);
// The document with this many hellos put in before its end.
QByteArray withHellos(const QByteArray& body, int count);
// The document with elements nested this deep put in before its end.
QByteArray withDeepNesting(const QByteArray& body, int depth);
// A bare header of the type (without "type" when it is empty) that would move a client that obeyed it: it
// asks for a passcode, changes the session and the protocol, and announces a body.
QByteArray strayHeader(const QString& type);

} // namespace ReplyFraming
