#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Items of one statistic that a client holds up to the same identifiers. A group without keys stands for
// every item that no other group of the request names.
struct ItemGroup {
    QList<double> identifiers;
    std::optional<QStringList> keys;
};

// One "stat" child of a fetch: which samples the client holds, per scale, of one statistic. Each list of
// identifiers has one entry per scale asked for, from the live scale on; 0 means nothing held.
struct StatRequest {
    QString type;
    QList<double> identifiers;
    QList<ItemGroup> groups;
    std::optional<qint64> session;
    bool partial = false;
};
