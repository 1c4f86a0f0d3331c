#pragma once

#include <QList>
#include <QSet>
#include <QString>

// A client under test beside floors, measured in the same rounds while all run: the CPU that each process
// uses per server and second of wall time, and the bytes that the agents of each side sent. Machines are
// shared and noisy, so the processes are measured at once, round after round, and the medians count.
namespace SideBySide {

struct Side {
    qint64 pid = 0;
    // The ports of the side's agents.
    QSet<quint16> ports;
    // How much later than the subject this side does the same work: a floor's delay.
    int lagSeconds = 0;
};

struct Round {
    // Microseconds of CPU per server-second.
    double subject = 0;
    double floor = 0;
    // Bytes the agents sent per server-second.
    double subjectBytes = 0;
    double floorBytes = 0;
};

struct Comparison {
    QList<Round> rounds;
    // Medians over the rounds, each figure on its own.
    Round median;
    double ratio = 0;
    double lowestRatio = 0;
    double highestRatio = 0;
};

// Measures `rounds` rounds of `roundSeconds` each, the event loop running meanwhile, and answers the subject
// beside each floor; nothing when a process ended. A floor's rounds begin its lag later than the subject's,
// so that each pair of rounds covers the same work.
QList<Comparison> compare(const Side& subject, const QList<Side>& floors, int servers, int rounds,
                          int roundSeconds);

// Prints the comparison under the subject's name, with the goal of the ratio.
void print(const QString& subjectName, const Comparison& comparison, const QString& goal);

// Runs the event loop for this long.
void wait(int milliseconds);

// Prints the end of a child's log to the error output.
void printLogTail(const QString& path);

} // namespace SideBySide
