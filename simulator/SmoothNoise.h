#pragma once

#include <QStringView>
#include <QtGlobal>

// Seeded noise that wanders smoothly with time: the same seed, channel and time always give the same value,
// so a simulated computer is repeatable without keeping any history.
class SmoothNoise {
public:
    explicit SmoothNoise(quint64 seed) : m_seed(seed) {}

    // A value in [0, 1] interpolated between random knots `period` seconds apart.
    double at(quint64 channel, double time, double period) const;
    // A value in [0, 1] made of slow and fast wanderings. Wanderings faster than the slot are flattened
    // toward their mean, as an average over the slot would be, so history scales look calmer than the live
    // one.
    double wander(quint64 channel, double time, double slotSeconds) const;
    // A value in [0, 1) fixed for a channel and an index (a coin for things that come and go).
    double coin(quint64 channel, qint64 index) const;

    // A stable channel number for a name (the same in every run and build).
    static quint64 channel(QStringView name);

private:
    quint64 m_seed;
};
