/*
 * Turns the bytes of a property list into nested QVariants, with one of two recursive readers
 * chosen by how the decoded text begins. In both, the methods share one position in the input,
 * which each moves past what it has read, and an empty optional passed up through the callers
 * abandons the whole value. Each container reads its contents one level deeper, and the depth
 * limit keeps nested input from using up the stack. A reader object serves for one `read`.
 */
#include "platform/PropertyList.h"

#include <QDateTime>
#include <QFile>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <optional>

namespace {

// Deeper nesting than any table of ours is refused rather than recursed into.
constexpr int maximumDepth = 64;

class XmlPropertyListReader {
public:
    explicit XmlPropertyListReader(const QByteArray& data) : m_xml(data) {}

    QVariant read() {
        // The calls move the stream, so their order matters: the first stops at the root element,
        // the second at the value inside it. A plist with nothing inside fails on the second.
        if (!m_xml.readNextStartElement() || m_xml.name() != u"plist" || !m_xml.readNextStartElement())
            return {};
        const std::optional<QVariant> value = readValue(0);
        // Broken XML ends the loops of the containers just as their end tag does, so only the
        // stream's error tells a list that was cut off from a whole one.
        if (!value || m_xml.hasError())
            return {};
        return *value;
    }

private:
    // At the start element of a value; answers with the reader after its end element.
    std::optional<QVariant> readValue(int depth) {
        // The outermost value has depth 0: one at depth 64 is still read, one at 65 fails the
        // whole list.
        if (depth > maximumDepth)
            return std::nullopt;
        const QStringView name = m_xml.name();
        if (name == u"dict")
            return readDictionary(depth);
        if (name == u"array")
            return readArray(depth);
        if (name == u"true" || name == u"false") {
            const bool value = name == u"true";
            // The end tag must be consumed even though the value is in the name: left there, it
            // would look to the enclosing container's loop like the container's own end.
            m_xml.skipCurrentElement();
            return QVariant(value);
        }
        // Everything from here on holds plain text; a child element inside it makes the stream
        // report an error.
        const QString text = m_xml.readElementText();
        if (m_xml.hasError())
            return std::nullopt;
        if (name == u"string")
            return QVariant(text);
        if (name == u"integer")
            return QVariant(text.trimmed().toLongLong());
        if (name == u"real")
            return QVariant(text.trimmed().toDouble());
        if (name == u"data")
            return QVariant(QByteArray::fromBase64(text.toLatin1()));
        if (name == u"date")
            return QVariant(QDateTime::fromString(text.trimmed(), Qt::ISODate));
        return std::nullopt;
    }

    std::optional<QVariant> readDictionary(int depth) {
        QVariantMap map;
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() != u"key")
                return std::nullopt;
            const QString key = m_xml.readElementText();
            // The reader is now at the key's end tag, so the next start tag is its value. A key
            // with nothing after it meets the end of the dictionary instead and is refused.
            if (!m_xml.readNextStartElement())
                return std::nullopt;
            const std::optional<QVariant> value = readValue(depth + 1);
            if (!value)
                return std::nullopt;
            // A repeated key keeps its last value.
            map.insert(key, *value);
        }
        return QVariant(map);
    }

    std::optional<QVariant> readArray(int depth) {
        QVariantList list;
        while (m_xml.readNextStartElement()) {
            const std::optional<QVariant> value = readValue(depth + 1);
            if (!value)
                return std::nullopt;
            list.append(*value);
        }
        return QVariant(list);
    }

    QXmlStreamReader m_xml;
};

// The old text form: quoted or bare strings, { key = value; }, ( value, value ), comments; a strings table
// is a dictionary without its braces, where "key"; stands for "key" = "key";.
class TextPropertyListReader {
public:
    explicit TextPropertyListReader(QString text) : m_text(std::move(text)) {}

    // Tries the text as a single value first. A strings table such as `"a" = "b";` gets through
    // that as the string "a" with text left over, so it is read again from the start as entries
    // without braces.
    QVariant read() {
        skipBlanks();
        const qsizetype start = m_position;
        std::optional<QVariant> value = readValue(0);
        skipBlanks();
        if (value && atEnd())
            return *value;
        m_position = start;
        value = readEntries(0, QChar());
        return value && atEnd() ? *value : QVariant();
    }

private:
    bool atEnd() const { return m_position >= m_text.size(); }
    // Past the end this is the null character, which equals none of the punctuation the callers
    // look for, so they need no end test of their own before comparing.
    QChar current() const { return atEnd() ? QChar() : m_text.at(m_position); }

    void skipBlanks() {
        while (!atEnd()) {
            if (current().isSpace()) {
                ++m_position;
            } else if (m_text.sliced(m_position).startsWith(u"//")) {
                const qsizetype end = m_text.indexOf(u'\n', m_position);
                m_position = end < 0 ? m_text.size() : end + 1;
            } else if (m_text.sliced(m_position).startsWith(u"/*")) {
                const qsizetype end = m_text.indexOf(u"*/", m_position + 2);
                if (end < 0) {
                    m_position = m_text.size();
                    // The end of the text is also where a table without braces properly ends; the
                    // flag keeps `readEntries` from accepting it as that.
                    m_failed = true;
                } else {
                    m_position = end + 2;
                }
            } else {
                return;
            }
        }
    }

    std::optional<QVariant> readValue(int depth) {
        if (depth > maximumDepth || m_failed)
            return std::nullopt;
        skipBlanks();
        if (current() == u'{') {
            ++m_position;
            return readEntries(depth, u'}');
        }
        if (current() == u'(')
            return readArray(depth);
        // Text form has no types for scalars: a bare 12 comes back as the string "12".
        const std::optional<QString> text = readString();
        return text ? std::optional<QVariant>(*text) : std::nullopt;
    }

    // Entries up to the closing character (none: up to the end of the text).
    std::optional<QVariant> readEntries(int depth, QChar closing) {
        QVariantMap map;
        while (true) {
            skipBlanks();
            if (m_failed)
                return std::nullopt;
            // With a closing character, reaching the end of the text does not match here; the key
            // read below then fails, which refuses an unclosed brace.
            if (closing.isNull() ? atEnd() : current() == closing) {
                if (!closing.isNull())
                    ++m_position;
                return QVariant(map);
            }
            const std::optional<QString> key = readString();
            if (!key)
                return std::nullopt;
            skipBlanks();
            // Stands unless an equals sign follows: `{ a = 1; b; }` gives a the text "1" and b the
            // text "b".
            QVariant value(*key);
            if (current() == u'=') {
                ++m_position;
                const std::optional<QVariant> read = readValue(depth + 1);
                if (!read)
                    return std::nullopt;
                value = *read;
                skipBlanks();
            }
            // The semicolon is required after the last entry too.
            if (current() != u';')
                return std::nullopt;
            ++m_position;
            map.insert(*key, value);
        }
    }

    std::optional<QVariant> readArray(int depth) {
        ++m_position;
        QVariantList list;
        skipBlanks();
        // The comma is consumed before this test, so `(a, b,)` is a list of two and `()` an empty
        // one. At the end of the text `readValue` finds no string and fails, which ends the loop.
        while (current() != u')') {
            const std::optional<QVariant> value = readValue(depth + 1);
            if (!value)
                return std::nullopt;
            list.append(*value);
            skipBlanks();
            if (current() == u',') {
                ++m_position;
                skipBlanks();
            } else if (current() != u')') {
                return std::nullopt;
            }
        }
        ++m_position;
        return QVariant(list);
    }

    static bool isBareCharacter(QChar c) {
        return c.isLetterOrNumber() || QStringView(u"_$+/:.-").contains(c);
    }

    std::optional<QString> readString() {
        if (current() == u'"' || current() == u'\'')
            return readQuotedString(current());
        const qsizetype start = m_position;
        // Comments are recognised only between tokens, by `skipBlanks`, so the slashes in a bare
        // `a//b` belong to the string.
        while (!atEnd() && isBareCharacter(current()))
            ++m_position;
        // No character taken means no string here, unlike a quoted `""`, which is a valid empty
        // one.
        if (m_position == start)
            return std::nullopt;
        return m_text.sliced(start, m_position - start);
    }

    std::optional<QString> readQuotedString(QChar quote) {
        ++m_position;
        QString text;
        while (!atEnd() && current() != quote) {
            if (current() != u'\\') {
                text.append(current());
                ++m_position;
                continue;
            }
            ++m_position;
            if (atEnd())
                return std::nullopt;
            const QChar escaped = current();
            ++m_position;
            switch (escaped.unicode()) {
            case 'n':
                text.append(u'\n');
                break;
            case 't':
                text.append(u'\t');
                break;
            case 'r':
                text.append(u'\r');
                break;
            case 'a':
                text.append(u'\a');
                break;
            case 'b':
                text.append(u'\b');
                break;
            case 'f':
                text.append(u'\f');
                break;
            case 'v':
                text.append(u'\v');
                break;
            case 'U': {
                bool ok = false;
                const ushort unit = m_text.mid(m_position, 4).toUShort(&ok, 16);
                // Near the end of the text `mid` gives fewer than four characters, which may still
                // convert, so the length is tested as well. Each escape is one UTF-16 unit:
                // `\U00e9` gives é, and a character beyond 16 bits takes two escapes in a row.
                if (!ok || m_position + 4 > m_text.size())
                    return std::nullopt;
                text.append(QChar(unit));
                m_position += 4;
                break;
            }
            default:
                // Covers the escaped quote and backslash, which stand for themselves.
                text.append(escaped);
                break;
            }
        }
        if (atEnd())
            return std::nullopt;
        ++m_position;
        return text;
    }

    QString m_text;
    qsizetype m_position = 0;
    bool m_failed = false;
};

QString decodedText(const QByteArray& data) {
    // A byte order mark decides the encoding, so UTF-16 tables are read as well; without one the
    // data is taken as UTF-8.
    const std::optional<QStringConverter::Encoding> encoding = QStringConverter::encodingForData(data);
    QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
    const QString text = decoder.decode(data);
    return decoder.hasError() ? QString() : text;
}

} // namespace

namespace PropertyList {

QVariant parse(const QByteArray& data) {
    const QString text = decodedText(data);
    const QString start = text.trimmed().left(6);
    // The decoded text serves only to recognise the form; the XML reader gets the raw bytes,
    // because it works out the encoding itself, from the XML declaration among other things.
    if (start.startsWith(u"<?xml") || start.startsWith(u"<plist"))
        return XmlPropertyListReader(data).read();
    return TextPropertyListReader(text).read();
}

QVariant readFile(const QString& path) {
    QFile file(path);
    // A file that cannot be opened gives the same invalid QVariant as a malformed one, so callers
    // cannot tell the two apart.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parse(file.readAll());
}

} // namespace PropertyList
