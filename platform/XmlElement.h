#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// An element of a document being built: a name, attributes in the order they were added, and children.
class XmlElement {
public:
    explicit XmlElement(QString name) : m_name(std::move(name)) {}

    const QString& name() const { return m_name; }
    const QList<std::pair<QString, QString>>& attributes() const { return m_attributes; }
    // Children given as their bytes are read back into elements only when asked for.
    const QList<XmlElement>& children() const;
    QList<XmlElement>& children();
    // Children as the bytes they are written as, well-formed elements one after another: a request with
    // thousands of children costs a copy of their bytes, and no element for each.
    void setWrittenChildren(const QByteArray& written);

    void addAttribute(const QString& name, const QString& value);
    // Appends a text as it stands in an attribute's value between double quotes, escaped.
    static void writeAttributeValue(QByteArray& bytes, QStringView value);
    // Appends a whole number in decimal, with no string of its own.
    static void writeNumber(QByteArray& bytes, qint64 value);
    std::optional<QString> attribute(const QString& name) const;
    void addChild(XmlElement child) { children().push_back(std::move(child)); }

    // The element as a whole UTF-8 document with an XML declaration, ending where the element ends: an agent
    // cuts requests at the root's end and would find any further byte before the next declaration.
    QByteArray toDocument() const;
    // The same document written over `bytes`, whose memory is reused (see ReusedBuffer).
    void writeDocument(QByteArray& bytes) const;
    // Appends the element alone, without a declaration.
    void writeTo(QByteArray& bytes) const;

private:
    QString m_name;
    QList<std::pair<QString, QString>> m_attributes;
    bool hasChildren() const { return !m_children.empty() || !m_written.isEmpty(); }
    void readWrittenChildren() const;
    // The bytes of the children given as bytes, here and below.
    qsizetype writtenBytes() const;

    // Read from m_written when first asked for.
    mutable QList<XmlElement> m_children;
    QByteArray m_written;
};
