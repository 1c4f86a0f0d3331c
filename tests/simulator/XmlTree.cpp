/*
 * Turns an XML document into a tree of plain values and looks up children in it. Parsing keeps a
 * stack of elements whose end tag is still to come, and the lookups return copies in document
 * order.
 */
#include "XmlTree.h"

#include <QXmlStreamReader>

std::optional<XmlTree> XmlTree::parse(const QByteArray& document) {
    QXmlStreamReader reader(document);
    QList<XmlTree> open;
    std::optional<XmlTree> root;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            XmlTree element;
            element.name = reader.name().toString();
            for (const QXmlStreamAttribute& attribute : reader.attributes())
                element.attributes.insert(attribute.name().toString(), attribute.value().toString());
            open.append(element);
        } else if (token == QXmlStreamReader::EndElement) {
            // A finished element moves into its parent, or becomes the root when none is left. For
            // <a><b/></a>, b is put into a, then a becomes the root.
            XmlTree done = open.takeLast();
            if (open.isEmpty())
                root = done;
            else
                open.last().children.append(done);
        }
    }
    // An error discards everything read so far, even a finished root.
    if (reader.hasError())
        return std::nullopt;
    return root;
}

QList<XmlTree> XmlTree::childrenNamed(const QString& childName) const {
    QList<XmlTree> found;
    for (const XmlTree& child : children) {
        if (child.name == childName)
            found.append(child);
    }
    return found;
}

QList<XmlTree> XmlTree::stats(const QString& type, std::optional<int> interval) const {
    QList<XmlTree> found;
    for (const XmlTree& stat : childrenNamed(QStringLiteral("stat"))) {
        // A missing interval attribute reads as 0, so asking for interval 0 also finds stats
        // without one.
        if (stat[QStringLiteral("type")] == type &&
            (!interval || stat.number(QStringLiteral("interval")) == *interval))
            found.append(stat);
    }
    return found;
}
