#include "panels/ObservedCollectors.h"

#include "panels/StatInterface.h"

#include <algorithm>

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
}

const std::vector<StatInterface*>& ObservedCollectors::panelsObserving(const QString& type) const {
    static const std::vector<StatInterface*> none;
    const auto found = m_byType.constFind(type);
    return found != m_byType.cend() ? *found : none;
}

bool ObservedCollectors::isFetched(const QString& type) const {
    const std::vector<StatInterface*>& panels = panelsObserving(type);
    return std::any_of(panels.begin(), panels.end(),
                       [](const StatInterface* panel) { return panel->enabled; });
}
