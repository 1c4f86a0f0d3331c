/*
 * Builds the bytes of replies: bare headers, the header and payload of a fetch, and the bodies
 * that faults distort. The functions that alter a body take it as uncompressed XML and put their
 * additions before its last closing root tag, so they can be chained in front of the framing,
 * which compresses and measures the result. The body must therefore hold that tag.
 */
#include "simulator/ReplyFraming.h"

#include "simulator/Compression.h"
#include "simulator/StorageModes.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace ReplyFraming {
namespace {

constexpr qint64 bombSize = qint64(1) << 30;
const QByteArray rootEnd = QByteArrayLiteral("</ovk>");

// On entry `compressed` says whether compression was agreed, on return whether the header must
// announce it. Two faults set it regardless of the agreement, and text that does not inflate takes
// precedence over the bomb.
QByteArray payloadOf(const QByteArray& body, const AgentFaults& faults, bool& compressed) {
    if (faults.bodyNotInflating) {
        compressed = true;
        return QByteArrayLiteral("this body claims to be deflated but is plain text\x01\x02\x03");
    }
    if (faults.decompressionBomb) {
        compressed = true;
        return Compression::zeroBomb(bombSize);
    }
    // Padding would shrink to little under deflate; stored blocks keep the reply as long on the
    // wire as the fault wants it.
    if (compressed && faults.fullReply)
        return Compression::stored(body);
    return compressed ? Compression::deflate(body) : body;
}

// Only the announced number is changed, not the payload; the huge length wins when both faults are
// on.
QString announcedLength(qsizetype length, const AgentFaults& faults) {
    if (faults.hugeLength)
        return QString::number(std::numeric_limits<qint32>::max());
    if (faults.negativeLength)
        return QStringLiteral("-1");
    return QString::number(length);
}

// Each "%1" in the sample becomes the identifier of the stat, the clock in whole seconds, so that
// the two agree.
QByteArray strayStat(const char* type, const char* interval, const QByteArray& sample, double now,
                     qint64 session) {
    const QByteArray id = QByteArray::number(qint64(now));
    return QByteArray("<stat type=\"") + type + "\" interval=\"" + interval + "\" id=\"" + id +
           "\" session=\"" + QByteArray::number(session) + "\" samples=\"1\">" +
           QByteArray(sample).replace("%1", id) + "</stat>";
}

} // namespace

// Makes a complete, empty root element such as <ovk type="104"></ovk>. Values are escaped, so a
// quote in a model name cannot end its attribute; names are written as they are.
QByteArray header(const Attributes& attributes) {
    QByteArray bytes = QByteArrayLiteral("<ovk");
    for (const auto& [name, value] : attributes)
        bytes += ' ' + name.toUtf8() + "=\"" + value.toHtmlEscaped().toUtf8() + '"';
    return bytes + '>' + rootEnd;
}

AgentReply statistics(const QByteArray& body, const AgentFaults& faults, bool compress, int protocol) {
    if (faults.headerWithoutType)
        return {header({})};
    // Protocol 1 sends the body without a header, so faults of length and compression have no
    // effect there.
    if (protocol <= 1)
        return {body, faults.closeMidBody ? body.size() / 2 : -1};
    bool compressed = compress;
    const QByteArray payload = payloadOf(body, faults, compressed);
    Attributes attributes = {{QStringLiteral("type"), QStringLiteral("105")},
                             {QStringLiteral("length"), announcedLength(payload.size(), faults)}};
    if (compressed)
        attributes.append({QStringLiteral("c"), QStringLiteral("1")});
    const QByteArray head = header(attributes);
    // The cut counts from the start of the reply: a header of 36 bytes and a payload of 1000 close
    // the connection after 536.
    return {head + payload, faults.closeMidBody ? head.size() + payload.size() / 2 : -1};
}

QByteArray withScalesOutOfRange(const QByteArray& body, double now, qint64 session) {
    const QByteArray cpuSample = QByteArrayLiteral("<s sample=\"%1\" u=\"50\" s=\"20\" n=\"1\"/>");
    const QByteArray networkItem =
        QByteArrayLiteral("<item uuid=\"en0\" samples=\"1\"><s sample=\"%1\" d=\"1000\" u=\"100\"/></item>");
    const QByteArray stray = strayStat("cpu", "8", cpuSample, now, session) +
                             strayStat("cpu", "-1", cpuSample, now, session) +
                             strayStat("network", "9", networkItem, now, session);
    QByteArray result = body;
    return result.insert(result.lastIndexOf(rootEnd), stray);
}

// Adds one live network stat with the keys from `first` to `first + count - 1`. Samples carry the
// stat's own identifier; without them an item is an empty element.
QByteArray withInterfaces(const QByteArray& body, double now, qint64 session, qint64 first, int count,
                          bool withSamples) {
    const QByteArray id = QByteArray::number(qint64(now));
    QByteArray stat = "<stat type=\"network\" interval=\"0\" id=\"" + id + "\" session=\"" +
                      QByteArray::number(session) + "\">";
    for (qint64 key = first; key < first + count; ++key) {
        stat += "<item uuid=\"flood-" + QByteArray::number(key) + "\" name=\"veth" + QByteArray::number(key) +
                '"';
        stat += withSamples ? " samples=\"1\"><s sample=\"" + id + "\" d=\"1000\" u=\"100\"/></item>" : "/>";
    }
    stat += "</stat>";
    QByteArray result = body;
    return result.insert(result.lastIndexOf(rootEnd), stat);
}

QByteArray withHistoryFlood(const QByteArray& body, double now, qint64 session, qint64 round) {
    static const QByteArray statistics[] = {"network", "disks", "diskactivity", "sensors"};
    constexpr qint64 count = qint64(std::size(statistics));
    constexpr qint64 historyScales = StorageModes::count - 1;
    // A statistic is flooded in each history scale before the next one has its turn, and scale 0
    // is left out. If there were 6 history scales, round 7 would give target 1 and mode 2.
    const qint64 target = round / historyScales % count;
    const int mode = int(1 + round % historyScales);
    const QByteArray sessionText = QByteArray::number(session);
    const auto start = [&](const QByteArray& type, int scale) {
        return "<stat type=\"" + type + "\" interval=\"" + QByteArray::number(scale) + "\" id=\"" +
               QByteArray::number(StorageModes::newestIdentifier(scale, now)) + "\" session=\"" +
               sessionText + '"';
    };
    QByteArray flood;
    // Each statistic flooded so far, the present one included, is also listed as an empty partial
    // stat of scale 0. After the first full pass that means all four.
    for (qint64 kept = 0; kept < (round < count * historyScales ? target + 1 : count); ++kept)
        flood += start(statistics[kept], 0) + " partial=\"1\"/>";
    const QByteArray samples = QByteArrayLiteral("<s/>").repeated(AgentFaults::kHistoryFloodSamples);
    const QByteArray itemEnd =
        "\" samples=\"" + QByteArray::number(AgentFaults::kHistoryFloodSamples) + "\">" + samples + "</item>";
    // The start of an item takes 18 bytes and its key at most 4, so 24 per item is enough. The
    // samples alone come to 24,000,000 bytes, which makes regrowing the buffer worth avoiding.
    flood.reserve(flood.size() + qint64(AgentFaults::kHistoryFloodItems) * (itemEnd.size() + 24));
    flood += start(statistics[target], mode) + '>';
    for (int key = 0; key < AgentFaults::kHistoryFloodItems; ++key)
        flood.append("<item uuid=\"flood-").append(QByteArray::number(key)).append(itemEnd);
    flood += "</stat>";
    QByteArray result = body;
    return result.insert(result.lastIndexOf(rootEnd), flood);
}

// Adds interfaces until the next would not fit together with the closing tags, then pads with
// spaces, so the result is exactly `size` bytes long. A body that already leaves no room gets an
// empty stat and may end up longer.
QByteArray filledTo(const QByteArray& body, double now, qint64 session, qint64 size) {
    const QByteArray id = QByteArray::number(qint64(now));
    const QByteArray end = "</stat>" + rootEnd;
    QByteArray result = body.left(body.lastIndexOf(rootEnd));
    result.reserve(size);
    result += "<stat type=\"network\" interval=\"0\" id=\"" + id + "\" session=\"" +
              QByteArray::number(session) + "\">";
    const QByteArray sample = "\" samples=\"1\"><s sample=\"" + id + "\" d=\"1000\" u=\"100\"/></item>";
    const QByteArray itemStart = "<item uuid=\"full-";
    for (qint64 key = 0;; ++key) {
        const QByteArray number = QByteArray::number(key);
        if (result.size() + itemStart.size() + number.size() + sample.size() + end.size() > size)
            break;
        result.append(itemStart).append(number).append(sample);
    }
    // Spaces between elements keep the XML well formed while making up the last bytes.
    result += QByteArray(std::max<qint64>(0, size - result.size() - end.size()), ' ');
    return result + end;
}

// `closing` must end what `opening` begins, such as a comment or an attribute's value. The filler
// is whatever `size` leaves after both and the tags around them; with no room left the token is
// empty.
QByteArray withHugeToken(const QByteArray& body, const QByteArray& opening, const QByteArray& closing,
                         qint64 size) {
    const QByteArray end = closing + "</x>" + rootEnd;
    QByteArray result = body.left(body.lastIndexOf(rootEnd));
    result.reserve(size);
    result += "<x>" + opening;
    result += QByteArray(std::max<qint64>(0, size - result.size() - end.size()), 'x');
    return result + end;
}

QByteArray withDistinctNames(const QByteArray& body, bool attributes, qint64 size) {
    constexpr int attributesPerElement = 16;
    const QByteArray end = "</x>" + rootEnd;
    QByteArray result = body.left(body.lastIndexOf(rootEnd));
    result.reserve(size);
    result += "<x>";
    // The counter runs on across elements, so no name repeats: with attributes the first element
    // has b0 to b15 and the second b16 to b31, otherwise the elements are a0, a1 and so on.
    for (qint64 name = 0;;) {
        QByteArray element;
        if (attributes) {
            element = "<x";
            for (int i = 0; i < attributesPerElement; ++i)
                element += " b" + QByteArray::number(name++) + "=\"\"";
            element += "/>";
        } else {
            element = "<a" + QByteArray::number(name++) + "/>";
        }
        if (result.size() + element.size() + end.size() > size)
            break;
        result += element;
    }
    result += QByteArray(std::max<qint64>(0, size - result.size() - end.size()), ' ');
    return result + end;
}

// Cuts at half the bytes, wherever that falls, even inside a tag. The closing root tag gives later
// steps their place to insert.
QByteArray malformed(const QByteArray& body) {
    return body.left(body.size() / 2) + QByteArrayLiteral("<s sample=\"1\" <<& </stat>") + rootEnd;
}

QByteArray strayHeader(const QString& type) {
    Attributes attributes;
    // An empty type leaves the attribute out altogether instead of writing an empty one.
    if (!type.isEmpty())
        attributes.append({QStringLiteral("type"), type});
    attributes.append({{QStringLiteral("protocol"), QStringLiteral("1")},
                       {QStringLiteral("auth"), QStringLiteral("1")},
                       {QStringLiteral("session"), QStringLiteral("-1")},
                       {QStringLiteral("length"), QStringLiteral("16")}});
    return header(attributes);
}

QByteArray withNestedHeaders(const QByteArray& body) {
    QByteArray headers;
    for (const char* type : {"100", "101", "102", "103", "104", "105"})
        headers += strayHeader(QString::fromLatin1(type));
    // The six headers above sit directly under the root; this one lies a level deeper, inside
    // another element.
    headers += "<x>" + strayHeader(QStringLiteral("101")) + "</x>";
    QByteArray result = body;
    return result.insert(result.lastIndexOf(rootEnd), headers);
}

QByteArray withHellos(const QByteArray& body, int count) {
    const QByteArray hello = header(
        {{QStringLiteral("type"), QStringLiteral("100")}, {QStringLiteral("protocol"), QStringLiteral("3")}});
    QByteArray result = body;
    return result.insert(result.lastIndexOf(rootEnd), hello.repeated(count));
}

// Opens and closes `depth` elements in balance, so the XML stays well formed: a depth of 100,000
// takes only 700,000 bytes.
QByteArray withDeepNesting(const QByteArray& body, int depth) {
    QByteArray result = body;
    return result.insert(result.lastIndexOf(rootEnd), QByteArrayLiteral("<x>").repeated(depth) +
                                                          QByteArrayLiteral("</x>").repeated(depth));
}

} // namespace ReplyFraming
