#pragma once

#include <QByteArray>

#include <optional>

// Cuts the client's request documents out of the bytes that arrive, however the bytes are split: a request
// ends where its root element ends, written with a closing tag or as an empty element, and the next one
// begins right there. Anything between two requests (even a line end) is a fault, as for a real agent.
class RequestFramer {
public:
    // More than this without a whole document is not a client of ours.
    static constexpr qsizetype maximumSize = 1 << 20;

    void append(const QByteArray& bytes) { m_buffer.append(bytes); }
    // The next whole document, removed from the buffer; none while it is still incomplete or after a fault.
    std::optional<QByteArray> next();
    // The bytes can never become a document: not XML, or too long.
    bool failed() const { return m_failed; }

private:
    QByteArray m_buffer;
    bool m_failed = false;
};
