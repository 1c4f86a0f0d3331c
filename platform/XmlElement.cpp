/*
 * Turns a tree of elements into UTF-8 XML, and reads children that were given as ready-made bytes
 * back into elements when they are asked for. Writing makes room for the worst case, fills it
 * through a raw pointer and cuts it to what was used, so the bound and the writers must agree.
 * After a const read the children exist both as bytes and as elements; the bytes are then what is
 * written, until a caller takes the list to change it.
 */
#include "platform/XmlElement.h"

#include "platform/ReusedBuffer.h"
#include "platform/XmlEventParser.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

namespace {

// What stands in an attribute for a byte of its text: the byte itself (null), a reference to it, or
// nothing for the control characters that an XML 1.0 document cannot hold.
constexpr const char* replacement(uchar c) {
    // A parser turns a raw tab or line break in an attribute into a space, so these go out as
    // numeric references.
    switch (c) {
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '&':
        return "&amp;";
    case '"':
        return "&quot;";
    case '\t':
        return "&#9;";
    case '\n':
        return "&#10;";
    case '\r':
        return "&#13;";
    default:
        return c < 0x20 ? "" : nullptr;
    }
}

// U+FFFE or U+FFFF, which a document cannot hold either.
bool isNoncharacter(QByteArrayView utf8) {
    return utf8.startsWith("\xEF\xBF\xBE") || utf8.startsWith("\xEF\xBF\xBF");
}

constexpr auto kPlainInAttribute = [] {
    std::array<bool, 0x80> plain{};
    for (int c = 0; c < 0x80; ++c)
        plain[size_t(c)] = !replacement(uchar(c));
    return plain;
}();

// The test against 0x80 comes first, which also keeps the index inside the table.
bool isPlain(char16_t c, bool escaped) {
    return c < 0x80 && (!escaped || kPlainInAttribute[c]);
}

// The most bytes a text can take: a UTF-16 unit is at most three bytes of UTF-8 or a six-byte reference.
constexpr qsizetype kMostBytesPerUnit = 6;

// Writes straight into room made beforehand, with no buffer of its own for plain text: a request may hold
// thousands of names and keys.
char* writeNonAscii(char* out, QStringView text, bool escaped) {
    const QByteArray utf8 = text.toUtf8();
    qsizetype plain = 0;
    for (qsizetype i = 0; escaped && i + 2 < utf8.size(); ++i) {
        if (!isNoncharacter(QByteArrayView(utf8).sliced(i)))
            continue;
        // For U+00E9, U+FFFE, U+00E9 the match is at byte 2: bytes 0 and 1 are copied, plain
        // becomes 5, and the last two bytes follow after the loop.
        out = std::copy(utf8.constData() + plain, utf8.constData() + i, out);
        i += 2;
        plain = i + 1;
    }
    return std::copy(utf8.constData() + plain, utf8.constData() + utf8.size(), out);
}

char* writeText(char* out, QStringView text, bool escaped) {
    const char16_t* chars = text.utf16();
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        if (isPlain(chars[i], escaped)) {
            *out++ = char(chars[i++]);
            continue;
        }
        // Only an escaped text gets here with an ASCII character, and only one that has a
        // replacement, so the pointer is not null; an empty one drops the character.
        if (chars[i] < 0x80) {
            for (const char* stand = replacement(uchar(chars[i++])); *stand; ++stand)
                *out++ = *stand;
            continue;
        }
        qsizetype end = i;
        // Both halves of a surrogate pair are above 0x80, so they stay in one run and are encoded
        // together.
        while (end < size && chars[end] >= 0x80)
            ++end;
        out = writeNonAscii(out, text.sliced(i, end - i), escaped);
        i = end;
    }
    return out;
}

char* writeLiteral(char* out, std::string_view literal) {
    return std::copy(literal.begin(), literal.end(), out);
}

} // namespace

void XmlElement::writeTo(QByteArray& bytes) const {
    // The 5 covers the brackets and slash of both tags, the 4 an attribute's space, equals sign
    // and quotes. An element "a" with k="v" gets (2 + 5 + 6) * 6 = 78 bytes and uses 10.
    qsizetype room = 2 * m_name.size() + 5;
    for (const auto& [key, value] : m_attributes)
        room += key.size() + value.size() + 4;
    room *= kMostBytesPerUnit;
    const qsizetype start = bytes.size();
    bytes.resize(start + room);
    char* out = bytes.data() + start;

    out = writeLiteral(out, "<");
    out = writeText(out, m_name, false);
    for (const auto& [key, value] : m_attributes) {
        out = writeLiteral(out, " ");
        out = writeText(out, key, false);
        out = writeLiteral(out, "=\"");
        out = writeText(out, value, true);
        out = writeLiteral(out, "\"");
    }
    if (!hasChildren()) {
        out = writeLiteral(out, "/>");
        bytes.resize(out - bytes.constData());
        return;
    }
    out = writeLiteral(out, ">");
    const qsizetype end = out - bytes.constData();
    // The children append at the end, so the spare room goes first. They may also move the buffer,
    // which is why the pointer is taken anew for the closing tag.
    bytes.resize(end);
    if (m_written.isNull()) {
        for (const XmlElement& child : m_children)
            child.writeTo(bytes);
    } else {
        bytes += m_written;
    }
    const qsizetype close = bytes.size();
    bytes.resize(close + room);
    out = bytes.data() + close;
    out = writeLiteral(out, "</");
    out = writeText(out, m_name, false);
    out = writeLiteral(out, ">");
    bytes.resize(out - bytes.constData());
}

const QList<XmlElement>& XmlElement::children() const {
    readWrittenChildren();
    return m_children;
}

QList<XmlElement>& XmlElement::children() {
    readWrittenChildren();
    // The caller may now change the list, and writeTo() would prefer the outdated bytes. They are
    // cleared only after the children have been read from them.
    m_written.clear();
    return m_children;
}

void XmlElement::setWrittenChildren(const QByteArray& written) {
    // Children left here would be taken for those already read from the new bytes.
    m_children.clear();
    m_written = written;
}

// Adds up only the children given as bytes, at any depth; the tags of the other elements are not
// counted, so this is a hint for making room and not the document's size.
qsizetype XmlElement::writtenBytes() const {
    if (!m_written.isNull())
        return m_written.size();
    qsizetype bytes = 0;
    for (const XmlElement& child : m_children)
        bytes += child.writtenBytes();
    return bytes;
}

void XmlElement::readWrittenChildren() const {
    // Children that are there already were read before, so the bytes are parsed once however often
    // the list is asked for.
    if (m_written.isEmpty() || !m_children.empty())
        return;
    // The children are read inside a wrapping element, which collects them.
    struct Reader : XmlEventParser::Handler {
        std::vector<XmlElement> open;
        QList<XmlElement> children;
        void startElement(std::string_view name, const XmlAttributes& attributes) override {
            XmlElement element(QString::fromUtf8(name));
            attributes.forEach([&element](std::string_view key, std::string_view value) {
                element.addAttribute(QString::fromUtf8(key), QString::fromUtf8(value));
            });
            open.push_back(std::move(element));
        }
        void endElement(std::string_view) override {
            XmlElement element = std::move(open.back());
            open.pop_back();
            // The wrapper is the bottom of the stack. In "<a><b/></a>", b ends with two elements
            // open and goes into a; a ends with one open and joins the result; the wrapper ends
            // with none and is dropped.
            if (open.size() > 1)
                open.back().m_children.push_back(std::move(element));
            else if (open.size() == 1)
                children.push_back(std::move(element));
        }
    } reader;
    XmlEventParser::parse("<w>" + m_written + "</w>", reader);
    m_children = std::move(reader.children);
}

void XmlElement::addAttribute(const QString& name, const QString& value) {
    // Most elements have two or three: room for two at once, not one and then two.
    if (m_attributes.isEmpty())
        m_attributes.reserve(2);
    m_attributes.append({name, value});
}

// Appends the escaped value without quotes around it. For "a<b" 18 bytes are made and 6 kept.
void XmlElement::writeAttributeValue(QByteArray& bytes, QStringView value) {
    const qsizetype start = bytes.size();
    bytes.resize(start + value.size() * kMostBytesPerUnit);
    bytes.resize(writeText(bytes.data() + start, value, true) - bytes.constData());
}

void XmlElement::writeNumber(QByteArray& bytes, qint64 value) {
    // The longest qint64 takes 19 digits and a sign, so the conversion cannot run out of room.
    char digits[24];
    const auto written = std::to_chars(std::begin(digits), std::end(digits), value);
    bytes.append(digits, written.ptr - digits);
}

std::optional<QString> XmlElement::attribute(const QString& name) const {
    for (const auto& [key, value] : m_attributes) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

QByteArray XmlElement::toDocument() const {
    QByteArray bytes;
    writeDocument(bytes);
    return bytes;
}

void XmlElement::writeDocument(QByteArray& bytes) const {
    // Room at once for the children given as bytes, which can run to megabytes.
    ReusedBuffer::clear(bytes, 256 + writtenBytes());
    // Children given as bytes are copied as they are, so they have to be UTF-8 as well for this
    // declaration to hold.
    bytes += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    writeTo(bytes);
}
