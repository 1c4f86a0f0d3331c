#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A read-only view of an element's attributes as the parser hands them over: name/value pairs of UTF-8
// texts ending with a null name. Nothing is copied; numbers are read straight from the texts.
class XmlAttributes {
public:
    XmlAttributes() = default;
    explicit XmlAttributes(const char* const* pairs) : m_pairs(pairs) {}

    std::optional<std::string_view> value(std::string_view name) const;
    bool contains(std::string_view name) const { return value(name).has_value(); }

    // Absent attributes read 0, NO or a null text.
    double number(std::string_view name) const;
    qint64 integer(std::string_view name) const;
    int32_t int32(std::string_view name) const;
    bool boolean(std::string_view name) const;
    QString string(std::string_view name) const;
    // Sets the field to string(name). A field that holds the text already is left as it is, and an ASCII
    // text goes into the field's own buffer when no one shares it: each reply repeats names and keys, which
    // then cost no allocation.
    void assignString(std::string_view name, QString& field) const;

    template <typename Visitor> void forEach(Visitor visit) const {
        for (const char* const* p = m_pairs; p && p[0]; p += 2)
            visit(std::string_view(p[0]), std::string_view(p[1]));
    }
    // The same with the texts as they end, with a null, for readers that need not measure them.
    template <typename Visitor> void forEachTerminated(Visitor visit) const {
        for (const char* const* p = m_pairs; p && p[0]; p += 2)
            visit(p[0], p[1]);
    }

private:
    const char* const* m_pairs = nullptr;
};

// Attributes made in code (tests, hand-overs between objects), viewable as XmlAttributes.
class OwnedXmlAttributes {
public:
    OwnedXmlAttributes() { m_pointers.push_back(nullptr); }
    OwnedXmlAttributes(std::initializer_list<std::pair<std::string, std::string>> pairs);
    explicit OwnedXmlAttributes(const XmlAttributes& attributes);
    OwnedXmlAttributes(const OwnedXmlAttributes& other);
    OwnedXmlAttributes& operator=(const OwnedXmlAttributes& other);

    // Replaces the value of an attribute that is present, else appends it.
    void set(const std::string& name, const std::string& value);
    XmlAttributes view() const { return XmlAttributes(m_pointers.data()); }
    operator XmlAttributes() const { return view(); }

private:
    void rebuildPointers();

    std::vector<std::pair<std::string, std::string>> m_pairs;
    std::vector<const char*> m_pointers;
};
