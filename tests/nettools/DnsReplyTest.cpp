/*
 * Builds DNS messages byte by byte and checks which host name is read from them, or that none is.
 * A reply is put together as header, the fixed question, then records, and this order matters
 * because compression pointers refer to byte offsets from the start of the message. Well-formed
 * replies come first, then malformed ones that must end in an empty result, and last the reading
 * of a single name and the offset it leaves behind.
 */
#include "nettools/DnsReply.h"

#include "QtPrinting.h"

#include <gtest/gtest.h>

namespace {

// Takes ints so that values such as 0xC0 or flags >> 8 can stand in a braced list without casts;
// each is cut down to one byte.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray result;
    for (int value : values)
        result += char(value);
    return result;
}

// Each label is preceded by its length and the name ends with a zero byte: "host" becomes 4, h, o,
// s, t. Lengths are not checked against the limit of 63.
QByteArray name(std::initializer_list<const char*> labels) {
    QByteArray wire;
    for (const char* label : labels)
        wire += char(qstrlen(label)) + QByteArray(label);
    return wire + '\0';
}

// Always 12 bytes, with numbers high byte first. The default flags 0x8180 mark a response without
// error; the last four bytes say that there are no authority or additional records.
QByteArray header(int answers, int flags = 0x8180, int questions = 1) {
    return bytes({0x12, 0x34, flags >> 8, flags & 0xFF, questions >> 8, questions & 0xFF, answers >> 8,
                  answers & 0xFF, 0, 0, 0, 0});
}

// The question of every reply below: 7.2.0.192.in-addr.arpa, PTR, IN; its name starts at offset 12 and
// "in-addr.arpa" at offset 22.
const QByteArray kQuestion = name({"7", "2", "0", "192", "in-addr", "arpa"}) + bytes({0, 12, 0, 1});

// The record's own name is the pointer 0xC0 0x0C, back to the question's name at offset 12. A
// dataSize of 0 or more replaces the true length, which lets a record claim more or less data than
// it carries.
QByteArray record(int type, const QByteArray& data, int recordClass = 1, int dataSize = -1) {
    if (dataSize < 0)
        dataSize = int(data.size());
    return bytes({0xC0, 0x0C, 0, type, 0, recordClass, 0, 0, 0x0E, 0x10, dataSize >> 8, dataSize & 0xFF}) +
           data;
}

TEST(DnsReply, NameOfTheFirstPointerRecord) {
    const QByteArray hostName = name({"host", "example", "com"});
    struct Case {
        const char* description;
        QByteArray reply;
        std::optional<QString> expected;
    };
    // The compressed case points at 22, past the labels 7, 2, 0 and 192, which take 2 + 2 + 2 + 4
    // bytes from offset 12. Flags 0x8183 carry error code 3, and 0x0100 lacks the response bit. In
    // the escaped name, a dot inside a label gets a backslash and a newline becomes its decimal
    // code.
    const Case cases[] = {
        {"a pointer record", header(1) + kQuestion + record(12, hostName), "host.example.com"},
        {"its data compressed against the question",
         header(1) + kQuestion + record(12, bytes({6, 'r', 'o', 'u', 't', 'e', 'r', 0xC0, 22})),
         "router.in-addr.arpa"},
        {"an alias before it is passed over",
         header(2) + kQuestion + record(5, name({"7", "0-25", "2", "0", "192", "in-addr", "arpa"})) +
             record(12, hostName),
         "host.example.com"},
        {"odd bytes are escaped", header(1) + kQuestion + record(12, name({"a.b", "c\nd"})), "a\\.b.c\\010d"},
        {"no answers", header(0) + kQuestion, std::nullopt},
        {"only an alias", header(1) + kQuestion + record(5, hostName), std::nullopt},
        {"a name that does not exist", header(1, 0x8183) + kQuestion + record(12, hostName), std::nullopt},
        {"not a response", header(1, 0x0100) + kQuestion + record(12, hostName), std::nullopt},
        {"another class", header(1) + kQuestion + record(12, hostName, 3), std::nullopt},
        {"a pointer to the root name", header(1) + kQuestion + record(12, bytes({0})), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(DnsReply::firstPointerName(c.reply), c.expected);
    }
}

TEST(DnsReply, HostileRepliesGiveNothing) {
    const QByteArray hostName = name({"host", "example", "com"});
    // Offset of the first answer's data: header, question, then 12 bytes of record fields.
    const int firstData = 12 + int(kQuestion.size()) + 12;
    // Five labels of 64 bytes each with their length, 320 in all. Every label is within its own
    // limit of 63, so just the total breaks the rule.
    QByteArray tooLong;
    for (int i = 0; i < 5; ++i)
        tooLong += char(63) + QByteArray(63, 'x');
    struct Case {
        const char* description;
        QByteArray reply;
    };
    // The first answer's data starts at 12 + 28 + 12 = 52, which fits the low byte of a pointer.
    // In the forward case, 52 points to 54, where a label is followed by a pointer to 52 again. In
    // the case after it, the pointer at 56 leads back to the label at 54, so "b" would repeat
    // without end.
    const Case cases[] = {
        {"shorter than a header", header(1).left(11)},
        {"more answers than there are", header(2) + kQuestion + record(5, hostName)},
        {"more questions than there are", header(1, 0x8180, 65535) + kQuestion + record(12, hostName)},
        {"data longer than the reply", header(1) + kQuestion + record(12, hostName, 1, 200)},
        {"a name running past its data", header(1) + kQuestion + record(12, hostName, 1, 4)},
        {"cut in the middle of a label", (header(1) + kQuestion + record(12, hostName)).chopped(6)},
        {"a pointer to itself", header(1) + kQuestion + record(12, bytes({0xC0, firstData}))},
        {"a pointer forward",
         header(1) + kQuestion + record(12, bytes({0xC0, firstData + 2, 1, 'a', 0xC0, firstData}))},
        {"a pointer back into its own labels",
         header(1) + kQuestion + record(12, bytes({1, 'a', 1, 'b', 0xC0, firstData + 2}))},
        {"a pointer past the end", header(1) + kQuestion + record(12, bytes({0xC0, 0xFF}))},
        {"a pointer cut in half", header(1) + kQuestion + record(12, bytes({0xC0}))},
        {"a reserved label type", header(1) + kQuestion + record(12, bytes({0x41, 'a', 0}))},
        {"a name over 255 bytes", header(1) + kQuestion + record(12, tooLong + '\0')},
        {"a question name that loops", header(1) + bytes({0xC0, 12, 0, 12, 0, 1}) + record(12, hostName)},
        {"empty", QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(DnsReply::firstPointerName(c.reply), std::nullopt);
    }
}

TEST(DnsReply, NameReadingMovesPastCompressedNames) {
    // The first name takes 8 + 4 + 1 = 13 bytes. The second starts at 13 with a label of 4 bytes
    // and a pointer of 2, so reading must stop at 19, on the extra byte, and not where the pointer
    // led.
    const QByteArray message = name({"example", "com"}) + bytes({3, 'w', 'w', 'w', 0xC0, 0}) + bytes({7});
    qsizetype offset = 13;
    EXPECT_EQ(DnsReply::readName(message, offset), "www.example.com");
    EXPECT_EQ(offset, 19);
    offset = 0;
    EXPECT_EQ(DnsReply::readName(message, offset), "example.com");
    EXPECT_EQ(offset, 13);
}

} // namespace
