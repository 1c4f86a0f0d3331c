#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class Server;
class StatInterface;

// The panels a connected server can have, in the order they are made: each under its key (which is also
// the key of its display mode), made when the server has the collector it stands for.
namespace StatInterfaceRegistry {

struct Entry {
    QString key;
    QString collectorType;
    std::function<std::unique_ptr<StatInterface>(Server* server)> make;
};

const QList<Entry>& standard();

} // namespace StatInterfaceRegistry
