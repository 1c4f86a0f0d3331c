#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <utility>
#include <vector>

class StatCollector;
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
    // Whether a panel that is enabled now observes the collector's type. Asked for every due collector of
    // every server at every check, so each collector's answer is kept until the panels change.
    bool isFetched(const StatCollector& collector) const;
    // A panel has been enabled: the answers kept are forgotten.
    void enabledChanged() { m_fetched.clear(); }

private:
    std::vector<std::pair<StatInterface*, QStringList>> m_byPanel;
    QHash<QString, std::vector<StatInterface*>> m_byType;
    // The collectors of this connection asked about so far; a handful, so a list.
    mutable std::vector<std::pair<const StatCollector*, bool>> m_fetched;
};
