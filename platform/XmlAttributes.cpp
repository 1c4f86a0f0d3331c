/*
 * Finds attributes by name in the parser's null-ended array of name and value pointers, converts
 * the text found, and keeps owned copies of such pairs. Each typed getter goes through value(), a
 * linear scan, so of two equal names the first wins. The owning class holds its strings in one
 * vector and pointers to them in another, which must be rebuilt whenever the strings change.
 */
#include "platform/XmlAttributes.h"

#include "platform/LenientNumbers.h"

#include <algorithm>
#include <cstring>

namespace {

// Whether a parser's name is the one looked for, without measuring every name passed on the way: most differ
// at their first letter.
bool isName(const char* text, std::string_view name) {
    for (const char letter : name) {
        if (*text == '\0' || *text != letter)
            return false;
        ++text;
    }
    // The text must end here as well, or "keys" would pass for "key".
    return *text == '\0';
}

} // namespace

std::optional<std::string_view> XmlAttributes::value(std::string_view name) const {
    for (const char* const* p = m_pairs; p && p[0]; p += 2) {
        if (isName(p[0], name))
            return std::string_view(p[1]);
    }
    return std::nullopt;
}

double XmlAttributes::number(std::string_view name) const {
    auto text = value(name);
    return text ? LenientNumbers::toDouble(*text) : 0;
}

qint64 XmlAttributes::integer(std::string_view name) const {
    auto text = value(name);
    return text ? LenientNumbers::toInteger(*text) : 0;
}

int32_t XmlAttributes::int32(std::string_view name) const {
    auto text = value(name);
    return text ? LenientNumbers::toInt32(*text) : 0;
}

bool XmlAttributes::boolean(std::string_view name) const {
    auto text = value(name);
    return text && LenientNumbers::toBool(*text);
}

QString XmlAttributes::string(std::string_view name) const {
    auto text = value(name);
    return text ? QString::fromUtf8(text->data(), qsizetype(text->size())) : QString();
}

void XmlAttributes::assignString(std::string_view name, QString& field) const {
    const std::optional<std::string_view> text = value(name);
    if (!text) {
        if (!field.isNull())
            field = QString();
        return;
    }
    const QUtf8StringView utf8(text->data(), qsizetype(text->size()));
    // A null field compares equal to an empty text, so an empty value goes on to be assigned: it
    // must not read as absent.
    if (!text->empty() && QAnyStringView::equal(field, utf8))
        return;
    const bool ascii = std::all_of(text->begin(), text->end(), [](char c) { return uint8_t(c) < 0x80; });
    // A buffer much larger than the text is let go, lest one long text keep its room for ever.
    const bool reusable = field.isDetached() && field.capacity() <= 2 * utf8.size() + 32;
    // ASCII takes one UTF-16 unit a byte, so it can be copied without decoding. A ten-byte text
    // reuses a buffer of up to 52 units.
    if (text->empty() || !ascii || !reusable) {
        field = utf8.toString();
        return;
    }
    field.resize(utf8.size());
    QChar* out = field.data();
    for (const char c : *text)
        *out++ = QChar(char16_t(c));
}

OwnedXmlAttributes::OwnedXmlAttributes(std::initializer_list<std::pair<std::string, std::string>> pairs)
    : m_pairs(pairs) {
    rebuildPointers();
}

OwnedXmlAttributes::OwnedXmlAttributes(const XmlAttributes& attributes) {
    attributes.forEach([this](std::string_view name, std::string_view value) {
        m_pairs.emplace_back(std::string(name), std::string(value));
    });
    rebuildPointers();
}

// Copied pointers would still lead to the other object's strings, so only the pairs are copied.
OwnedXmlAttributes::OwnedXmlAttributes(const OwnedXmlAttributes& other) : m_pairs(other.m_pairs) {
    rebuildPointers();
}

OwnedXmlAttributes& OwnedXmlAttributes::operator=(const OwnedXmlAttributes& other) {
    m_pairs = other.m_pairs;
    rebuildPointers();
    return *this;
}

void OwnedXmlAttributes::set(const std::string& name, const std::string& value) {
    for (auto& pair : m_pairs) {
        if (pair.first == name) {
            pair.second = value;
            rebuildPointers();
            return;
        }
    }
    // Growing the vector can move the strings, and short ones may hold their characters in
    // themselves, so all pointers are renewed. A view taken before has to be taken again.
    m_pairs.emplace_back(name, value);
    rebuildPointers();
}

void OwnedXmlAttributes::rebuildPointers() {
    m_pointers.clear();
    for (const auto& pair : m_pairs) {
        m_pointers.push_back(pair.first.c_str());
        m_pointers.push_back(pair.second.c_str());
    }
    m_pointers.push_back(nullptr);
}
