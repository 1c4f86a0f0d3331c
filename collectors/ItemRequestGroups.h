#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <memory>
#include <vector>

class StatCollectorItem;

// The "item" children of a fetch request for collectors whose items hold the samples: items that would ask
// for the same identifiers share one child. Selected groups come first, the newest first; then the others
// in the order of their first item; a child without keys stands for every item that no other child names.
// A collector asks at every fetch, mostly with nothing changed since the last: the children are kept and
// built again only when an item came, went, moved or changed what it asks for.
class ItemRequestGroups {
public:
    struct Children {
        // The children as a request writes them.
        QByteArray written;
        // Some item is hidden: the request covers only the items it names.
        bool partial = false;
    };

    const Children& children(const std::vector<std::shared_ptr<StatCollectorItem>>& items);

    // "%.0f" of an identifier: a whole number written out in full, never in exponent form, which an agent
    // would read as a smaller number.
    static QString identifierText(double value);
    // The same text appended to `bytes`, with no string of its own for a plain whole number.
    static void writeIdentifier(QByteArray& bytes, double value);

private:
    // What an item asked for when the children were built: the item, by its serial (its key never
    // changes), its flags and its newest live identifier (selected items' other identifiers are kept apart,
    // in item order).
    struct Asked {
        quint64 serial;
        double newest;
        bool hidden;
        bool selected;
    };
    using History = std::array<double, 7>;
    // Selected items ask for every mode.
    static History historyOf(const StatCollectorItem& item);
    bool unchanged(const std::vector<std::shared_ptr<StatCollectorItem>>& items) const;
    // The children built from nothing, and what each item asked for, in one pass over the items: after a
    // reply that renewed them all, each item's samples are far apart in memory.
    void build(const std::vector<std::shared_ptr<StatCollectorItem>>& items);

    std::vector<Asked> m_asked;
    std::vector<History> m_history;
    Children m_children;
    bool m_built = false;
};
