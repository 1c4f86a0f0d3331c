#pragma once

#include <QByteArray>

// One request of a connection's queue, with what its reply header said about the body to come.
struct RemoteConnectionQueueItem {
    // A reply read whole up to the terminator, or a header that announced a body.
    enum ResponseType : qint64 { Element = 0, Body = 1 };

    static RemoteConnectionQueueItem queueItemWithBytes(QByteArray bytes) { return {std::move(bytes)}; }
    // A collector fetch, whose bytes are built when it is sent.
    static RemoteConnectionQueueItem collectorFetchItem() { return {{}, true}; }

    void clear() { bytes.clear(); }

    QByteArray bytes;
    bool collectorFetch = false;
    qint64 responseType = Element;
    qint64 responseLength = 0;
    bool compressed = false;
    // The body read has been issued.
    bool finished = false;
    // Bytes counted by partial reads, for the first data set's progress.
    qint64 responseProgress = 0;
};
