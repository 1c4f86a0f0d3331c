#include "panels/ObservedCollectors.h"

#include "collectors/StatCollector.h"
#include "panels/StatInterface.h"

#include <algorithm>

// Indexes the panels' observed types in both directions and remembers, per collector, whether an
// enabled panel wants it. The indexes hold plain pointers to panels owned by the given map, so
// they must be gathered again or cleared before a panel in them is used after its deletion.
// Walking the ordered map once gives both indexes their key order.
void ObservedCollectors::gather(const std::map<QString, std::unique_ptr<StatInterface>>& panels) {
    clear();
    for (const auto& [key, panel] : panels) {
        const QStringList types = panel->observedCollectors();
        for (const QString& type : types)
            m_byType[type].push_back(panel.get());
        m_byPanel.emplace_back(panel.get(), types);
    }
}

void ObservedCollectors::clear() {
    m_byPanel.clear();
    m_byType.clear();
    m_fetched.clear();
}

const std::vector<StatInterface*>& ObservedCollectors::panelsObserving(const QString& type) const {
    // A shared empty list lets unknown types return a reference too; references to known types
    // last only until the next gather() or clear().
    static const std::vector<StatInterface*> none;
    const auto found = m_byType.constFind(type);
    return found != m_byType.cend() ? *found : none;
}

bool ObservedCollectors::isFetched(const StatCollector& collector) const {
    const auto known = std::find_if(m_fetched.begin(), m_fetched.end(),
                                    [&](const auto& entry) { return entry.first == &collector; });
    // A kept answer does not look at the panels again, so enabledChanged() must follow a change of
    // their enabled flag.
    if (known != m_fetched.end())
        return known->second;
    const std::vector<StatInterface*>& panels = panelsObserving(collector.statType());
    const bool fetched =
        std::any_of(panels.begin(), panels.end(), [](const StatInterface* panel) { return panel->enabled; });
    m_fetched.emplace_back(&collector, fetched);
    return fetched;
}
