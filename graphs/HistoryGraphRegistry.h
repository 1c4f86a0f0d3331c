#pragma once

#include <QString>
#include <QStringList>

class HistoryGraph;
class QWidget;

// The graph classes by name, as the panels ask for them ("CPUGraph", ...).
namespace HistoryGraphRegistry {

// A new graph of the named class, configured; null for a name no class has.
HistoryGraph* makeGraph(const QString& className, QWidget* parent = nullptr);
QStringList classNames();

} // namespace HistoryGraphRegistry
