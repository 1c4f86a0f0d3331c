/*
 * Reads the status file anew on each call and takes the number after the field's name.
 */
#include "ProcessStatus.h"

#include <QFile>
#include <QList>

qint64 statusKiB(const QByteArray& field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // With the colon, a longer name that begins alike cannot match.
    const QByteArray prefix = field + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}
