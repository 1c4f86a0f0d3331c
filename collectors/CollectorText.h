#pragma once

#include <QString>
#include <QStringList>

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

} // namespace CollectorText
