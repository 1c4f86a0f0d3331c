#include "simulator/RequestFramer.h"

#include <QXmlStreamReader>

std::optional<QByteArray> RequestFramer::next() {
    if (m_failed || m_buffer.isEmpty())
        return std::nullopt;
    // As an agent that cuts requests at the root's end: the next one starts at once, with its "<".
    if (m_buffer[0] != '<') {
        m_failed = true;
        return std::nullopt;
    }

    QXmlStreamReader reader(m_buffer);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
        } else if (token == QXmlStreamReader::EndElement && --depth == 0) {
            // The reader counts decoded characters; the document is UTF-8, so re-encoding the prefix gives
            // its length in bytes.
            const QString text = QString::fromUtf8(m_buffer);
            const qsizetype length = text.left(reader.characterOffset()).toUtf8().size();
            QByteArray document = m_buffer.left(length);
            m_buffer.remove(0, length);
            return document;
        }
    }
    const bool incomplete = reader.error() == QXmlStreamReader::PrematureEndOfDocumentError;
    m_failed = !incomplete || m_buffer.size() > maximumSize;
    return std::nullopt;
}
