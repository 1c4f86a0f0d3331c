#pragma once

#include "simulator/AgentOptions.h"

#include <QString>
#include <QStringList>

// The simulator program's options, read from its command line.
struct SimulatorCommandLine {
    AgentOptions options;
    quint16 port = 5109;
    int servers = 1;
    bool announce = false;

    // Reads the arguments (the program name first). On a fault, `error` says what is wrong; with "--help"
    // `help` holds the usage text.
    static SimulatorCommandLine parse(const QStringList& arguments);
    QString error;
    QString help;
};
