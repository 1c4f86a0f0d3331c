#pragma once

#include "simulator/statistics/SimulatedStatistic.h"

#include <QList>

#include <utility>

// One item of a statistic (an interface, a volume, a sensor, a drive...) as the agent describes it.
struct SimulatedItem {
    QString key;
    QXmlStreamAttributes attributes;
    // Sub-objects, sent as "a" children (members of a disk set).
    QList<QXmlStreamAttributes> members;
    // An item without a key attribute: the client files it under its default key.
    bool keyed = true;
};

// A statistic whose samples belong to its items. The live scale lists every item asked for, so that a client
// drops the items that are gone; history scales carry only samples.
class ItemStatistic : public SimulatedStatistic {
public:
    void answer(const StatRequest& request, ReplyContext& context) const override;

protected:
    using Asked = QList<std::pair<SimulatedItem, QList<double>>>;

    virtual QString keyAttribute() const { return QStringLiteral("uuid"); }
    virtual QList<SimulatedItem> items(const ReplyContext& context) const = 0;
    virtual bool hasSamples() const { return true; }
    virtual QXmlStreamAttributes sample(const ReplyContext& context, const SimulatedItem& item, double time,
                                        double slotSeconds) const;
    // The items that the request asks for, each with the identifiers that the client holds of it.
    virtual Asked requested(const StatRequest& request, const QList<SimulatedItem>& items) const;

private:
    // The item under that key, with the samples of the live scale newer than `held`, or of a history scale.
    void writeItem(ReplyContext& context, int mode, const SimulatedItem& item, const QString& key,
                   double held) const;
    // The copies that the context asks for after the items already written; samples are the originals'.
    void writeCopies(ReplyContext& context, int written) const;
};
