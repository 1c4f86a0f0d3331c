/*
 * Decodes names from a DNS message and finds the first PTR target in a reply. firstPointerName
 * walks the questions and then the answers with a single offset, which readName moves past each
 * name, so one unreadable name ends the walk. readName collects labels through appendLabel and may
 * jump back through the message, but hands the caller the end of the name where it started.
 */
#include "nettools/DnsReply.h"

#include <QtEndian>

namespace DnsReply {
namespace {

constexpr qsizetype kHeaderSize = 12;
constexpr qsizetype kFixedRecordSize = 10; // type, class, time to live, data length
constexpr int kMaximumNameSize = 255;
constexpr quint16 kTypePointer = 12;
constexpr quint16 kClassInternet = 1;

void appendLabel(QString& name, QByteArrayView label) {
    if (!name.isEmpty())
        name += u'.';
    for (const char byte : label) {
        const quint8 value = quint8(byte);
        // The escape is decimal: a space, 0x20, becomes "\032".
        if (value <= 0x20 || value >= 0x7F)
            name += QString::asprintf("\\%03u", value);
        else if (QByteArrayView(".\\\"();@$").contains(byte))
            name += u'\\' + QChar(value);
        else
            name += QChar(value);
    }
}

} // namespace

std::optional<QString> readName(QByteArrayView message, qsizetype& offset) {
    QString name;
    qsizetype position = offset;
    // Where the bytes read without following a pointer began: every pointer must lead before it.
    qsizetype segmentStart = offset;
    // Set at the first pointer only, because the name in place ends after that pointer's two
    // bytes, wherever later ones lead.
    std::optional<qsizetype> end;
    int wireSize = 0;
    for (;;) {
        if (position < 0 || position >= message.size())
            return std::nullopt;
        const quint8 length = quint8(message[position]);
        if ((length & 0xC0) == 0xC0) {
            if (position + 1 >= message.size())
                return std::nullopt;
            // The low 14 bits are the target: the bytes C0 0C give 12, the first byte after the
            // header.
            const qsizetype target = qFromBigEndian<quint16>(message.data() + position) & 0x3FFF;
            if (target >= segmentStart)
                return std::nullopt;
            if (!end)
                end = position + 2;
            position = segmentStart = target;
            continue;
        }
        if (length & 0xC0)
            return std::nullopt;
        // Counts each length byte and the closing zero: "host.example.com" takes 5 + 8 + 4 + 1 =
        // 18. Pointer bytes are not counted.
        wireSize += length + 1;
        if (wireSize > kMaximumNameSize)
            return std::nullopt;
        if (length == 0) {
            offset = end.value_or(position + 1);
            return name.isEmpty() ? QStringLiteral(".") : name;
        }
        if (position + 1 + length > message.size())
            return std::nullopt;
        appendLabel(name, message.sliced(position + 1, length));
        position += 1 + length;
    }
}

std::optional<QString> firstPointerName(QByteArrayView reply) {
    if (reply.size() < kHeaderSize)
        return std::nullopt;
    const bool isResponse = quint8(reply[2]) & 0x80;
    const int responseCode = quint8(reply[3]) & 0x0F;
    if (!isResponse || responseCode != 0)
        return std::nullopt;
    const int questions = qFromBigEndian<quint16>(reply.data() + 4);
    const int answers = qFromBigEndian<quint16>(reply.data() + 6);
    qsizetype offset = kHeaderSize;
    for (int i = 0; i < questions; ++i) {
        if (!readName(reply, offset))
            return std::nullopt;
        // This may step past the end of the reply; the range check in the next readName then
        // fails.
        offset += 4; // type and class
    }
    for (int i = 0; i < answers; ++i) {
        if (!readName(reply, offset) || offset + kFixedRecordSize > reply.size())
            return std::nullopt;
        const quint16 type = qFromBigEndian<quint16>(reply.data() + offset);
        const quint16 recordClass = qFromBigEndian<quint16>(reply.data() + offset + 2);
        const qsizetype dataSize = qFromBigEndian<quint16>(reply.data() + offset + 8);
        const qsizetype data = offset + kFixedRecordSize;
        if (data + dataSize > reply.size())
            return std::nullopt;
        if (type == kTypePointer && recordClass == kClassInternet) {
            qsizetype nameEnd = data;
            // The whole reply is passed, not just the record's data, since a pointer may lead to
            // an earlier name. The check of nameEnd below keeps the bytes in place within the
            // data.
            const std::optional<QString> name = readName(reply, nameEnd);
            if (!name || nameEnd > data + dataSize || *name == ".")
                return std::nullopt;
            return name;
        }
        offset = data + dataSize;
    }
    return std::nullopt;
}

} // namespace DnsReply
