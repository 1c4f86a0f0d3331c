#pragma once

#include "simulator/SmoothNoise.h"

#include <QString>
#include <QXmlStreamWriter>

// Copies of its own items that every statistic of items adds to its live scale, so that it lists `total`
// items; their keys are new with each round, or their names when they keep their keys. None when `total`
// is 0.
struct ItemCopies {
    int total = 0;
    qint64 round = 0;
    bool keepKeys = false;
};

// What every statistic needs while it writes its part of a reply: where to write, the simulated computer's
// randomness and clock, and what the agent says about itself.
struct ReplyContext {
    QXmlStreamWriter& xml;
    const SmoothNoise& noise;
    double now;
    double bootTime;
    qint64 session;
    int protocol;
    int platform;
    QString name;
    ItemCopies copies;
};
