#include "platform/XmlElement.h"

namespace {

// What stands in an attribute for a byte of its text: the byte itself (null), a reference to it, or
// nothing for the control characters that an XML 1.0 document cannot hold.
const char* replacement(uchar c) {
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

void appendEscaped(QByteArray& out, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    qsizetype plain = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char* stand = replacement(uchar(utf8[i]));
        qsizetype length = 1;
        if (!stand && isNoncharacter(QByteArrayView(utf8).sliced(i))) {
            stand = "";
            length = 3;
        }
        if (!stand)
            continue;
        out.append(utf8.constData() + plain, i - plain);
        out += stand;
        i += length - 1;
        plain = i + 1;
    }
    out.append(utf8.constData() + plain, utf8.size() - plain);
}

void write(QByteArray& out, const XmlElement& element) {
    const QByteArray name = element.name().toUtf8();
    out += '<';
    out += name;
    for (const auto& [key, value] : element.attributes()) {
        out += ' ';
        out += key.toUtf8();
        out += "=\"";
        appendEscaped(out, value);
        out += '"';
    }
    if (element.children().empty()) {
        out += "/>";
        return;
    }
    out += '>';
    for (const XmlElement& child : element.children())
        write(out, child);
    out += "</";
    out += name;
    out += '>';
}

} // namespace

void XmlElement::addAttribute(const QString& name, const QString& value) {
    m_attributes.append({name, value});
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
    bytes.reserve(256);
    bytes += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    write(bytes, *this);
    return bytes;
}
