/*
 * Copies a request and rewrites only the quoted lists that follow the samples attribute. Within a
 * list, separated by bars, the position of an identifier is its mode, which decides how far the
 * delay moves it.
 */
#include "DelayedRequest.h"

#include "simulator/StorageModes.h"

#include <QList>

namespace DelayedRequest {
namespace {

const QByteArray identifiersStart = QByteArrayLiteral(" samples=\"");

QByteArray shiftedList(const QByteArray& list, double sentAt, int delay) {
    const QList<QByteArray> identifiers = list.split('|');
    QByteArray result;
    for (int mode = 0; mode < identifiers.size(); ++mode) {
        if (mode > 0)
            result += '|';
        bool ok = false;
        const qint64 held = identifiers[mode].toLongLong(&ok);
        // A zero, a text that is no number and a position beyond the valid modes pass through
        // unchanged.
        if (!ok || held <= 0 || !StorageModes::isValid(mode)) {
            result += identifiers[mode];
            continue;
        }
        // Keeps the distance to the newest identifier: with 100 held and the newest going from 105
        // to 107 during the delay, the result is 102, still 5 behind.
        result += QByteArray::number(held + StorageModes::newestIdentifier(mode, sentAt + delay) -
                                     StorageModes::newestIdentifier(mode, sentAt));
    }
    return result;
}

} // namespace

QByteArray shifted(const QByteArray& request, double sentAt, int delay) {
    QByteArray result;
    result.reserve(request.size() + 16);
    qsizetype position = 0;
    for (;;) {
        const qsizetype found = request.indexOf(identifiersStart, position);
        const qsizetype start = found + identifiersStart.size();
        const qsizetype end = found < 0 ? -1 : request.indexOf('"', start);
        if (end < 0)
            break;
        result += QByteArrayView(request).sliced(position, start - position);
        result += shiftedList(request.sliced(start, end - start), sentAt, delay);
        // The closing quote is left for the next copy.
        position = end;
    }
    result += QByteArrayView(request).sliced(position);
    return result;
}

} // namespace DelayedRequest
