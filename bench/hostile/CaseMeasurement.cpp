#include "CaseMeasurement.h"

#include <QStringList>

namespace {

const QString marker = QStringLiteral("result");

} // namespace

QString CaseMeasurement::toLine() const {
    return QStringList{marker,
                       QString::number(peakAddedKiB),
                       QString::number(longestBlockMs),
                       QString::number(blocksOverGoal),
                       QString::number(requestMs, 'f', 3),
                       QString::number(longestFetchWaitMs),
                       QString::number(fetches),
                       QString::number(cpuMs),
                       QString::number(longestMergeWaitMs),
                       QString::number(recordsMerged),
                       QString::number(recordsWritten),
                       QString::number(longestEditWaitMs),
                       QString::number(edits),
                       QString::number(endMs),
                       QString::number(items),
                       status}
        .join('\t');
}

std::optional<CaseMeasurement> CaseMeasurement::fromLine(const QString& line) {
    const QStringList fields = line.trimmed().split('\t');
    if (fields.size() != 16 || fields[0] != marker)
        return std::nullopt;
    CaseMeasurement m;
    m.peakAddedKiB = fields[1].toLongLong();
    m.longestBlockMs = fields[2].toLongLong();
    m.blocksOverGoal = fields[3].toInt();
    m.requestMs = fields[4].toDouble();
    m.longestFetchWaitMs = fields[5].toLongLong();
    m.fetches = fields[6].toInt();
    m.cpuMs = fields[7].toLongLong();
    m.longestMergeWaitMs = fields[8].toLongLong();
    m.recordsMerged = fields[9].toInt();
    m.recordsWritten = fields[10].toInt();
    m.longestEditWaitMs = fields[11].toLongLong();
    m.edits = fields[12].toInt();
    m.endMs = fields[13].toLongLong();
    m.items = fields[14].toLongLong();
    m.status = fields[15];
    return m;
}
