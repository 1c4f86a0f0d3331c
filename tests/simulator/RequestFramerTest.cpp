/*
 * Feeds byte chunks to a RequestFramer and compares the documents it cuts out with those sent. The
 * helper starts a fresh framer on each call and drains it after every chunk, so a test varies only
 * the bytes and where they are split. One test covers valid documents under different splits, the
 * other covers input that makes the framer give up, along with an incomplete document, which does
 * not.
 */
#include "simulator/RequestFramer.h"

#include <QList>

#include <gtest/gtest.h>

namespace {

QList<QByteArray> documentsOf(const QList<QByteArray>& chunks, bool* failed = nullptr) {
    RequestFramer framer;
    QList<QByteArray> documents;
    for (const QByteArray& chunk : chunks) {
        framer.append(chunk);
        while (const std::optional<QByteArray> document = framer.next())
            documents.append(*document);
    }
    if (failed)
        *failed = framer.failed();
    return documents;
}

// One chunk per byte puts a split at every position, including inside the multi-byte characters of
// details.
QList<QByteArray> bytesOf(const QByteArray& text) {
    QList<QByteArray> bytes;
    for (char c : text)
        bytes.append(QByteArray(1, c));
    return bytes;
}

const QByteArray hello = R"(<?xml version="1.0" encoding="UTF-8"?><ovk type="100" protocol="3"/>)";
const QByteArray details = R"(<?xml version="1.0"?><ovk type="101" name="Zoë’s Mac"></ovk>)";
const QByteArray fetch =
    R"(<ovk type="103"><stat type="cpu" samples="0"/><stat type="disks"><item samples="0"/></stat></ovk>)";

} // namespace

TEST(RequestFramer, CutsDocumentsHoweverTheBytesArrive) {
    EXPECT_EQ(documentsOf({hello}), QList<QByteArray>{hello});
    EXPECT_EQ(documentsOf({details}), QList<QByteArray>{details});
    EXPECT_EQ(documentsOf({hello + details + fetch}), (QList<QByteArray>{hello, details, fetch}));
    EXPECT_EQ(documentsOf(bytesOf(details + fetch)), (QList<QByteArray>{details, fetch}));
    // The second chunk ends one document and begins the next: hello is cut after "<?xml v".
    EXPECT_EQ(documentsOf({fetch.left(20), fetch.mid(20) + hello.left(7), hello.mid(7)}),
              (QList<QByteArray>{fetch, hello}));
}

TEST(RequestFramer, GivesUpOnBytesThatAreNoDocument) {
    bool failed = false;
    EXPECT_TRUE(documentsOf({"GET / HTTP/1.1\r\n\r\n"}, &failed).isEmpty());
    EXPECT_TRUE(failed);

    // The complete document in front of the malformed one still comes out.
    EXPECT_EQ(documentsOf({hello, "<ovk type=\"103\"><stat></ovk>"}, &failed), QList<QByteArray>{hello});
    EXPECT_TRUE(failed);

    // The start tag comes on top of the spaces, so the chunk is 16 bytes over maximumSize.
    const QByteArray endless = "<ovk type=\"103\">" + QByteArray(RequestFramer::maximumSize, ' ');
    EXPECT_TRUE(documentsOf({endless}, &failed).isEmpty());
    EXPECT_TRUE(failed);

    // A client must not write anything after a request, not even a line end.
    EXPECT_EQ(documentsOf({hello + "\n", fetch}, &failed), QList<QByteArray>{hello});
    EXPECT_TRUE(failed);
    EXPECT_TRUE(documentsOf({" " + hello}, &failed).isEmpty());
    EXPECT_TRUE(failed);

    EXPECT_TRUE(documentsOf({fetch.left(30)}, &failed).isEmpty());
    EXPECT_FALSE(failed) << "an incomplete document may still be completed";
}
