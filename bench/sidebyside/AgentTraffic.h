#pragma once

#include <QSet>

// The bytes that this process's sockets on the given local ports have sent and had acknowledged: what the
// agents listening there have written to their clients, TLS records and all.
quint64 bytesSentFromPorts(const QSet<quint16>& ports);
