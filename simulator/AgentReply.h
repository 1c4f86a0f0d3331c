#pragma once

#include <QByteArray>

// The bytes that answer one request, and whether the connection ends partway through them.
struct AgentReply {
    QByteArray bytes;
    // Close the connection once this many bytes are written; -1 keeps it open.
    qsizetype closeAfter = -1;
};
