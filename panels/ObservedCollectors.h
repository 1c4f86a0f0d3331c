#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <utility>
#include <vector>

class StatInterface;

// The statistic types that the panels of a connection observe, gathered when panels are made or dropped
// instead of asked of every panel on every reply, item event and fetch.
class ObservedCollectors {
public:
    // The panels by key, in key order.
    void gather(const std::map<QString, std::unique_ptr<StatInterface>>& panels);
    void clear();

    // Each panel with the types it observes, in panel-key order.
    const std::vector<std::pair<StatInterface*, QStringList>>& byPanel() const { return m_byPanel; }
    // The panels observing the type, in panel-key order.
    const std::vector<StatInterface*>& panelsObserving(const QString& type) const;
    // Whether a panel that is enabled now observes the type.
    bool isFetched(const QString& type) const;

private:
    std::vector<std::pair<StatInterface*, QStringList>> m_byPanel;
    QHash<QString, std::vector<StatInterface*>> m_byType;
};
