#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>

// A resolved Bonjour service as the server list hands it to a server: its identity, its TXT record and the
// socket addresses it resolved to (see SocketAddress), in the order the resolver gave them.
struct BonjourService {
    QString name;
    QString type;
    QString domain;
    quint16 port = 0;
    QHash<QString, QByteArray> txtRecord;
    QList<QByteArray> addresses;

    // One service is one name of one type in one domain, wherever it resolved to.
    bool operator==(const BonjourService& other) const {
        return name == other.name && type == other.type && domain == other.domain;
    }
};

Q_DECLARE_METATYPE(BonjourService)
