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
    const QList<XmlElement>& children() const { return m_children; }
    QList<XmlElement>& children() {
        m_written.clear();
        return m_children;
    }
    // Children kept from an earlier document with the bytes they were written as, so that a request made
    // again from thousands of unchanged children costs a copy of their bytes.
    void setChildren(const QList<XmlElement>& children, const QByteArray& written);

    void addAttribute(const QString& name, const QString& value);
    std::optional<QString> attribute(const QString& name) const;
    void addChild(XmlElement child) {
        m_written.clear();
        m_children.push_back(std::move(child));
    }

    // The element as a whole UTF-8 document with an XML declaration, ending where the element ends: an agent
    // cuts requests at the root's end and would find any further byte before the next declaration.
    QByteArray toDocument() const;
    // Appends the element alone, without a declaration.
    void writeTo(QByteArray& bytes) const;

private:
    QString m_name;
    QList<std::pair<QString, QString>> m_attributes;
    QList<XmlElement> m_children;
    QByteArray m_written;
};
