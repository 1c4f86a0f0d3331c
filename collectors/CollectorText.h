#pragma once

#include <QString>
#include <QStringList>

#include <string_view>
#include <vector>

// Small text rules that several collectors apply to what an agent sends.
namespace CollectorText {

// The text with "&amp;", "&apos;", "&quot;", "&lt;" and "&gt;" replaced by their characters, in one pass, so
// that a decoded "&" never starts another entity.
QString decodedEntities(const QString& text);

// Lists that only ever grow (addresses, members) stop at this many entries, so that an agent cannot make
// them grow without end over a long connection.
inline constexpr qsizetype kMaxAccumulatedEntries = 256;

// Appends each of the pieces that the list does not hold yet, in order, up to the limit above; empty
// pieces are no entries.
void appendMissing(QStringList& list, const QStringList& pieces);
// Whether each non-empty piece of a comma-separated text is in one of the lists already. Replies mostly
// repeat what was filed: then the text needs no split into strings. A text of more pieces than the lists
// hold answers no without a look, which costs the caller only the split.
bool holdsEveryPiece(std::string_view commaSeparated, const QStringList& list,
                     const QStringList& other = QStringList());

// A text as the diagnostic descriptions show it: "(null)" when there is none.
QString orNull(const QString& text);

// A disk set's member as a diagnostic block lists it.
struct DescribedMember {
    QString key;
    QString bsd;
    QString status;
};

// A disk set for diagnostics: the title and the set's lines, then the heading and three lines per member,
// each part under a rule of dashes; every line ends with a line break.
QString describedSet(const QString& title, const QStringList& lines, const QString& membersTitle,
                     const std::vector<DescribedMember>& members);

} // namespace CollectorText
