#pragma once

#include "panels/StatInterface.h"

// The smallest panel: how long the watched computer has been running, as days, hours and minutes. A fixed
// tile with no details page, the same in both display modes.
class StatInterfaceUptime : public StatInterface {
    Q_OBJECT
public:
    explicit StatInterfaceUptime(Server* server);

    QStringList observedCollectors() const override { return {"uptime"}; }
    QString statType() const override { return "uptime"; }

    // Every storage mode refreshes the one value.
    void collectorUpdatedForInterval(StatCollector* collector, int mode) override;

    // "1d, 2h, 3m": seconds are dropped. An uptime that cannot be one (below 0) gives no text.
    static QString formattedTime(double seconds);

private:
    void loadInterface();
};
