/*
 * Turns the bytes of one request into a RequestDocument in a single forward pass over the XML.
 * Depth alone decides what an element means: the root gives the attributes, its "stat" children
 * become requests, and the "item" elements below them become groups of the latest request. Other
 * elements are passed over.
 */
#include "simulator/RequestDocument.h"

#include "platform/LenientNumbers.h"
#include "simulator/StorageModes.h"

#include <QXmlStreamReader>

namespace {

StatRequest statFromAttributes(const QXmlStreamAttributes& attributes) {
    StatRequest stat;
    stat.type = attributes.value(QLatin1String("type")).toString();
    stat.identifiers =
        RequestDocument::identifiersFromText(attributes.value(QLatin1String("samples")).toString());
    if (attributes.hasAttribute(QLatin1String("session")))
        stat.session = LenientNumbers::toInteger(attributes.value(QLatin1String("session")).toString());
    stat.partial = attributes.hasAttribute(QLatin1String("partial"));
    return stat;
}

ItemGroup groupFromAttributes(const QXmlStreamAttributes& attributes) {
    ItemGroup group;
    group.identifiers =
        RequestDocument::identifiersFromText(attributes.value(QLatin1String("samples")).toString());
    if (attributes.hasAttribute(QLatin1String("keys")))
        group.keys = attributes.value(QLatin1String("keys")).toString().split(QLatin1Char(','));
    return group;
}

} // namespace

// Text without "|", even empty text, splits into one part, so the list has at least one entry;
// "5|7" gives two. Parts beyond StorageModes::count are dropped.
QList<double> RequestDocument::identifiersFromText(const QString& text) {
    QList<double> identifiers;
    for (const QString& part : text.split(QLatin1Char('|'))) {
        if (identifiers.size() == StorageModes::count)
            break;
        identifiers.append(LenientNumbers::toDouble(part));
    }
    return identifiers;
}

std::optional<RequestDocument> RequestDocument::parse(const QByteArray& document) {
    RequestDocument request;
    QXmlStreamReader reader(document);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement)
            --depth;
        if (token != QXmlStreamReader::StartElement)
            continue;
        // Depth is counted after the element opens: 1 is the root, 2 a "stat", 3 an "item".
        ++depth;
        const QStringView name = reader.name();
        if (depth == 1) {
            if (name != QLatin1String("ovk"))
                return std::nullopt;
            for (const QXmlStreamAttribute& attribute : reader.attributes())
                request.m_attributes.insert(attribute.name().toString(), attribute.value().toString());
        } else if (depth == 2 && name == QLatin1String("stat")) {
            request.m_stats.append(statFromAttributes(reader.attributes()));
        } else if (depth == 3 && name == QLatin1String("item") && !request.m_stats.isEmpty()) {
            // The check for an empty list above matters because last() needs an element to return.
            request.m_stats.last().groups.append(groupFromAttributes(reader.attributes()));
        }
    }
    // A syntax error or a premature end also ends the loop, so what was gathered until then is
    // thrown away here.
    if (reader.hasError())
        return std::nullopt;
    return request;
}
