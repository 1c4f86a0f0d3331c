/*
 * Implements the text rules that collectors share: decoding entities, growing lists without
 * duplicates and laying out diagnostic blocks. holdsEveryPiece is the cheap test to make before
 * splitting a comma-separated text, and appendMissing does the filing when that test answers no.
 */
#include "collectors/CollectorText.h"

#include <QSet>

#include <algorithm>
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
    // Text without an ampersand holds no entity and is returned as it is, without building a copy
    // character by character.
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
                    // Skipping the whole entity keeps its output from being read again: "&amp;lt;"
                    // becomes "&lt;" and not "<". An ampersand that starts none of the five
                    // entities is copied unchanged below.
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
        // Checked before each piece, so a list of 255 entries takes one more new piece and drops
        // the rest.
        if (list.size() >= kMaxAccumulatedEntries)
            return;
        if (piece.isEmpty() || held.contains(piece))
            continue;
        held.insert(piece);
        list.append(piece);
    }
}

bool holdsEveryPiece(std::string_view commaSeparated, const QStringList& list, const QStringList& other) {
    // The walk below then stays within the lists' limit squared, however long the text.
    const qsizetype pieces = std::count(commaSeparated.begin(), commaSeparated.end(), ',') + 1;
    // Repeated and empty pieces count as well: "a,b,a" against a single list of "a" and "b" gives
    // 3 > 2 and answers no, although both are held. That is harmless, as appendMissing then adds
    // nothing.
    if (pieces > list.size() + other.size())
        return false;
    const auto held = [&](QUtf8StringView piece) {
        const auto equal = [&](const QString& entry) { return QAnyStringView::equal(entry, piece); };
        return std::any_of(list.begin(), list.end(), equal) || std::any_of(other.begin(), other.end(), equal);
    };
    size_t start = 0;
    // With "a,b" the start goes 0, 2, 4 and the loop ends after "b". A start equal to the size, as
    // after a trailing comma, yields an empty piece, which is skipped.
    while (start <= commaSeparated.size()) {
        const size_t comma = std::min(commaSeparated.find(',', start), commaSeparated.size());
        const std::string_view piece = commaSeparated.substr(start, comma - start);
        if (!piece.empty() && !held(QUtf8StringView(piece.data(), qsizetype(piece.size()))))
            return false;
        start = comma + 1;
    }
    return true;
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
