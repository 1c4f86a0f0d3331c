#include "platform/XmlElement.h"

#include <QXmlStreamWriter>

namespace {

void write(QXmlStreamWriter& writer, const XmlElement& element) {
    writer.writeStartElement(element.name());
    for (const auto& [name, value] : element.attributes())
        writer.writeAttribute(name, value);
    for (const XmlElement& child : element.children())
        write(writer, child);
    writer.writeEndElement();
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
    QXmlStreamWriter writer(&bytes);
    writer.writeStartDocument();
    write(writer, *this);
    writer.writeEndDocument();
    return bytes;
}
