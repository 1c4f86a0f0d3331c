#pragma once

#include "simulator/statistics/ItemStatistic.h"

// Traffic of a wired and a wireless interface and of all interfaces together, in bytes per second; the raw
// figures are the bytes moved during the slot.
class NetworkStatistic : public ItemStatistic {
public:
    QString type() const override { return QStringLiteral("network"); }

protected:
    QList<SimulatedItem> items(const ReplyContext& context) const override;
    QXmlStreamAttributes sample(const ReplyContext& context, const SimulatedItem& item, double time,
                                double slotSeconds) const override;

private:
    std::pair<double, double> rates(const ReplyContext& context, const QString& interface, double time,
                                    double slotSeconds) const;
};
