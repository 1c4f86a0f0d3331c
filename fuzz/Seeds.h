#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Inputs of one fuzz target's seed corpus, by file name.
struct Seed {
    QString name;
    QByteArray bytes;
};
using Seeds = QList<Seed>;
