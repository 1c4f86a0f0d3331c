#pragma once

#include "simulator/SmoothNoise.h"

#include <QString>
#include <QXmlStreamWriter>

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
};
