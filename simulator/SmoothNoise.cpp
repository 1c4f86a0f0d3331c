#include "simulator/SmoothNoise.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace {

quint64 mix(quint64 x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

double unit(quint64 bits) {
    return double(bits >> 11) / double(1ULL << 53);
}

struct Octave {
    double period;
    double weight;
};
constexpr std::array<Octave, 5> octaves = {
    {{20, 0.15}, {300, 0.25}, {5400, 0.25}, {172800, 0.2}, {2592000, 0.15}}};

} // namespace

double SmoothNoise::coin(quint64 channel, qint64 index) const {
    return unit(mix(m_seed ^ mix(channel ^ mix(quint64(index)))));
}

double SmoothNoise::at(quint64 channel, double time, double period) const {
    const double position = time / period;
    const double base = std::floor(position);
    const quint64 periodChannel = mix(channel ^ std::bit_cast<quint64>(period));
    const double a = coin(periodChannel, qint64(base));
    const double b = coin(periodChannel, qint64(base) + 1);
    const double f = position - base;
    const double eased = f * f * (3 - 2 * f);
    return a + (b - a) * eased;
}

double SmoothNoise::wander(quint64 channel, double time, double slotSeconds) const {
    double value = 0; // around 0
    for (const Octave& octave : octaves) {
        const double keep = std::clamp(octave.period / (3 * slotSeconds), 0.0, 1.0);
        value += octave.weight * (at(channel, time, octave.period) - 0.5) * keep;
    }
    // A sum of wanderings keeps near its middle: spread it so that the extremes are reached now and then.
    return std::clamp(0.5 + 2.5 * value, 0.0, 1.0);
}

quint64 SmoothNoise::channel(QStringView name) {
    quint64 hash = 0xcbf29ce484222325ULL;
    for (QChar c : name) {
        hash ^= c.unicode();
        hash *= 0x100000001b3ULL;
    }
    return hash;
}
