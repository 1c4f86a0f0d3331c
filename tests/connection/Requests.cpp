/*
 * Splits the client's raw output into XML documents and parses each into a Request. readRequests
 * cuts the bytes at every XML declaration and hands each piece to readRequest, which files the
 * root's attributes and one flat entry per child. The accessors then search or list those
 * attributes.
 */
#include "Requests.h"

#include <QXmlStreamReader>

QString Request::attribute(const QString& name) const {
    for (const auto& [key, value] : attributes) {
        if (key == name)
            return value;
    }
    return {};
}

QStringList Request::attributeNames() const {
    QStringList names;
    for (const auto& attribute : attributes)
        names.append(attribute.first);
    return names;
}

namespace {

Request readRequest(const QByteArray& document) {
    Request request;
    QXmlStreamReader reader(document);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        QStringList pairs;
        for (const QXmlStreamAttribute& attribute : reader.attributes())
            pairs.append(attribute.name().toString() + "=" + attribute.value().toString());
        if (reader.name() == QLatin1String("ovk")) {
            for (const QXmlStreamAttribute& attribute : reader.attributes())
                request.attributes.append({attribute.name().toString(), attribute.value().toString()});
            continue;
        }
        request.childTypes.append(reader.attributes().value("type").toString());
        request.children.append(pairs.join(' '));
        // Skips to the child's end, so that elements nested inside it are not listed as children
        // of the root.
        reader.skipCurrentElement();
    }
    return request;
}

} // namespace

QList<Request> readRequests(const QByteArray& written) {
    QList<Request> requests;
    const QByteArray declaration = "<?xml";
    qsizetype start = written.indexOf(declaration);
    while (start >= 0) {
        // Starts one byte further on, or the search would find the same declaration for ever.
        const qsizetype next = written.indexOf(declaration, start + 1);
        requests.append(readRequest(written.mid(start, next < 0 ? -1 : next - start)));
        start = next;
    }
    return requests;
}
