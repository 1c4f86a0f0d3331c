#include "collectors/CollectorText.h"

#include <QSet>

#include <array>
#include <utility>

namespace CollectorText {

QString decodedEntities(const QString& text) {
    static const std::array<std::pair<QStringView, QChar>, 5> entities{{
        {u"&amp;", u'&'},
        {u"&apos;", u'\''},
        {u"&quot;", u'"'},
        {u"&lt;", u'<'},
        {u"&gt;", u'>'},
    }};
    if (!text.contains(u'&'))
        return text;
    QString decoded;
    decoded.reserve(text.size());
    const QStringView rest(text);
    qsizetype i = 0;
    while (i < rest.size()) {
        bool replaced = false;
        if (rest[i] == u'&') {
            for (const auto& [entity, character] : entities) {
                if (rest.sliced(i).startsWith(entity)) {
                    decoded.append(character);
                    i += entity.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            decoded.append(rest[i++]);
    }
    return decoded;
}

void appendMissing(QStringList& list, const QStringList& pieces) {
    // A set keeps a long list from an agent from costing quadratic time.
    QSet<QString> held(list.begin(), list.end());
    for (const QString& piece : pieces) {
        if (list.size() >= kMaxAccumulatedEntries)
            return;
        if (piece.isEmpty() || held.contains(piece))
            continue;
        held.insert(piece);
        list.append(piece);
    }
}

QString orNull(const QString& text) {
    return text.isNull() ? QStringLiteral("(null)") : text;
}

QString describedSet(const QString& title, const QStringList& lines, const QString& membersTitle,
                     const std::vector<DescribedMember>& members) {
    const QString rule(40, u'-');
    QStringList block{rule, title, rule};
    block << lines << rule << membersTitle << rule;
    for (const DescribedMember& member : members)
        block << "key = " + orNull(member.key) << "bsd = " + orNull(member.bsd)
              << "status = " + orNull(member.status);
    return block.join(u'\n') + u'\n';
}

} // namespace CollectorText
