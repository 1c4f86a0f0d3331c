#pragma once

#include "simulator/ReplyContext.h"
#include "simulator/StatRequest.h"

#include <QString>
#include <QXmlStreamAttributes>

#include <functional>

// Kept out of this header: clients that include both would see the viewer's scales of the same name.
namespace StorageModes {
struct Window;
}

// One kind of statistic of the simulated computer: it answers its "stat" child of a fetch with the samples
// newer than those the client holds.
class SimulatedStatistic {
public:
    virtual ~SimulatedStatistic() = default;

    virtual QString type() const = 0;
    virtual void answer(const StatRequest& request, ReplyContext& context) const = 0;

protected:
    // Starts a "stat" element with the attributes every one carries; the identifier only for a scale with
    // samples.
    void startStat(ReplyContext& context, int mode, bool withIdentifier) const;
    // The values of the sample that covers the slot starting at `time`.
    using SampleValues = std::function<QXmlStreamAttributes(double time, double slotSeconds)>;
    // Writes an "s" element for each sample of the window.
    static void writeSamples(ReplyContext& context, int mode, const StorageModes::Window& window,
                             const SampleValues& values);
    // This statistic's smooth randomness for one named figure, in [0, 1].
    double wander(const ReplyContext& context, QStringView figure, double time, double slotSeconds) const;
    static QString number(double value, int decimals = 2) { return QString::number(value, 'f', decimals); }
    static QString whole(double value) { return QString::number(value, 'f', 0); }
};
