#pragma once

#include <QList>
#include <QSet>

// For each set of local ports, the bytes that this process's sockets on them have sent and had acknowledged:
// what the agents listening there have written to their clients, TLS records and all. One pass over the
// process's descriptors serves every set.
QList<quint64> bytesSentFromPorts(const QList<QSet<quint16>>& portSets);
