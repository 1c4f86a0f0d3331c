#pragma once

#include "connection/RemoteConnection.h"

// The connection every server uses: the fifteen collector classes, the collector fetch "103" and the
// progress of the first data set.
class RemoteConnectionOVS : public RemoteConnection {
public:
    using RemoteConnection::RemoteConnection;

    // Queues one collector fetch unless one is already waiting or in flight.
    void fetch() override;
    // Queues a collector fetch even when one is queued.
    void fetchHistory() override;
    // The "103" request, built when it is sent: the due collectors once connected, every class before.
    QByteArray fetchData() override;
    const std::vector<CollectorClass>& availableCollectors() const override;

protected:
    void onSocketDidReadPartialDataOfLength(AsyncSocket* socket, quint64 length, qint64 tag) override;

private:
    bool mayFetch();

    // The last request's bytes, written over by the next: a request can run to megabytes.
    QByteArray m_fetchDocument;
    // The collectors' elements of the last request, kept the same way.
    QByteArray m_fetchChildren;
};
