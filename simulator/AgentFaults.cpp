/*
 * Turns command-line words into settings of the agent's faults. The parser tries the delay first,
 * then the prefixes that carry a type, then the plain switches, and writes through member pointers
 * held in two tables. The list of names is built from the same tables, so an entry added there is
 * both accepted and listed without further code.
 */
#include "simulator/AgentFaults.h"

#include <array>
#include <utility>

namespace {

// The size is written out and must match the entries: with a larger one the rest would be null
// names and null member pointers, which the loops below would read.
constexpr std::array<std::pair<const char*, bool AgentFaults::*>, 26> switches = {{
    {"no-type", &AgentFaults::headerWithoutType},
    {"huge-length", &AgentFaults::hugeLength},
    {"negative-length", &AgentFaults::negativeLength},
    {"bad-deflate", &AgentFaults::bodyNotInflating},
    {"bomb", &AgentFaults::decompressionBomb},
    {"malformed", &AgentFaults::malformedXml},
    {"close-mid-body", &AgentFaults::closeMidBody},
    {"bad-interval", &AgentFaults::intervalOutOfRange},
    {"session-change", &AgentFaults::sessionChange},
    {"split", &AgentFaults::splitIntoBytes},
    {"merge", &AgentFaults::mergeWithNext},
    {"item-flood", &AgentFaults::itemFlood},
    {"bare-item-flood", &AgentFaults::bareItemFlood},
    {"key-churn", &AgentFaults::keyChurn},
    {"churn-all", &AgentFaults::churnAll},
    {"churn-values", &AgentFaults::churnValues},
    {"history-flood", &AgentFaults::historyFlood},
    {"full-reply", &AgentFaults::fullReply},
    {"huge-attribute", &AgentFaults::hugeAttribute},
    {"huge-comment", &AgentFaults::hugeComment},
    {"distinct-elements", &AgentFaults::distinctElements},
    {"distinct-attributes", &AgentFaults::distinctAttributes},
    {"nested-headers", &AgentFaults::nestedHeaders},
    {"many-hellos", &AgentFaults::manyHellos},
    {"deep-nesting", &AgentFaults::deepNesting},
    {"bad-first-body", &AgentFaults::damagedFirstBody},
}};
// The equals sign belongs to the prefix, so what follows it is the whole type.
constexpr std::array<std::pair<const char*, std::optional<QString> AgentFaults::*>, 3> answers = {{
    {"hello-answer=", &AgentFaults::helloAnswer},
    {"details-answer=", &AgentFaults::detailsAnswer},
    {"fetch-answer=", &AgentFaults::fetchAnswer},
}};
const QString slowPrefix = QStringLiteral("slow=");
const QString noType = QStringLiteral("none");

} // namespace

bool AgentFaults::switchOn(const QString& name) {
    if (name.startsWith(slowPrefix)) {
        bool ok = false;
        const int milliseconds = name.mid(slowPrefix.size()).toInt(&ok);
        // "slow=250" leaves "250" and sets 250 ms; an empty, non-numeric or negative rest is
        // refused before replyDelay is touched.
        if (!ok || milliseconds < 0)
            return false;
        replyDelay = std::chrono::milliseconds(milliseconds);
        return true;
    }
    for (const auto& [prefix, member] : answers) {
        if (!name.startsWith(QLatin1String(prefix)))
            continue;
        const QString type = name.mid(qsizetype(qstrlen(prefix)));
        if (type.isEmpty())
            return false;
        // An empty string still counts as a set answer: "fetch-answer=none" leaves fetchAnswer
        // holding one, unlike nullopt, which means that the fault is off.
        this->*member = type == noType ? QString() : type;
        return true;
    }
    for (const auto& [text, member] : switches) {
        if (name == QLatin1String(text)) {
            this->*member = true;
            return true;
        }
    }
    return false;
}

QStringList AgentFaults::names() {
    QStringList names;
    for (const auto& entry : switches)
        names.append(QString::fromLatin1(entry.first));
    names.append(slowPrefix + QStringLiteral("MS"));
    for (const auto& entry : answers)
        names.append(QString::fromLatin1(entry.first) + QStringLiteral("TYPE"));
    return names;
}
