#pragma once

#include <QString>

#include <optional>

// What one case of the hostile benchmark measured, and its form on the line by which a case's process
// reports it.
struct CaseMeasurement {
    // Resident memory at its peak during the case, beyond what the program held before it connected.
    qint64 peakAddedKiB = 0;
    // The longest time the event loop did not run, and how many times it stayed away longer than the goal.
    qint64 longestBlockMs = 0;
    int blocksOverGoal = 0;
    // The longest of a few builds of a fetch request that asks every collector; negative when the session
    // was not connected at the end.
    double requestMs = -1;
    // The longest time without fresh data from the first on, and how much came; negative when none did.
    qint64 longestFetchWaitMs = -1;
    int fetches = 0;
    // The processor time of the whole program over the case.
    qint64 cpuMs = 0;
    // Where a sync tool brought records throughout: the longest from a record's writing to its server in the
    // list (negative when none was written), and how many of those written had come by the end.
    qint64 longestMergeWaitMs = -1;
    int recordsMerged = 0;
    int recordsWritten = 0;
    // Where the user edits a server of the cloud folder: the longest from an edit to its record file holding
    // it (negative when none was made), and how many were made.
    qint64 longestEditWaitMs = -1;
    int edits = 0;
    // How long the program took to end after the case.
    qint64 endMs = 0;
    // Items in all collectors, and the connection status, at the end.
    qint64 items = 0;
    QString status;

    QString toLine() const;
    static std::optional<CaseMeasurement> fromLine(const QString& line);
};
