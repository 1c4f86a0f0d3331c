// Bounded inflation of reply bodies.
#include "connection/ZLibSupport.h"

#include "QtPrinting.h"
#include "connection/Inflater.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

// windowBits 15 makes a zlib stream, 31 a gzip one.
QByteArray deflateWith(const QByteArray& data, int windowBits) {
    // Zeroed allocator fields make zlib use its default allocation functions.
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // Room for the whole result lets a single deflate call with Z_FINISH complete the stream, so
    // no loop is needed.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    // Cuts off the unused zero bytes, which would otherwise follow the end of the stream as stray
    // data.
    out.truncate(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, '\0');
    // A fixed seed gives the same bytes in every run, so a failure can be repeated.
    QRandomGenerator generator(7);
    for (char& byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

TEST(ZLibSupport, InflatesZlibAndGzipWhateverTheRatio) {
    // The samples cover a tiny text, a run that shrinks about a thousandfold and random bytes that
    // do not shrink at all, so an output buffer guessed from the input size would not do for all
    // of them.
    const QByteArray samples[] = {"<ovk type=\"104\"/>", QByteArray(10 * 1024 * 1024, 'a'),
                                  randomBytes(300000)};
    for (const QByteArray& original : samples) {
        for (int windowBits : {15, 31}) {
            SCOPED_TRACE(testing::Message() << original.size() << " bytes, window bits " << windowBits);
            const std::optional<QByteArray> inflated =
                ZLibSupport::inflate(deflateWith(original, windowBits), 64 * 1024 * 1024);
            ASSERT_TRUE(inflated.has_value());
            EXPECT_EQ(*inflated, original);
        }
    }
}

// The limit counts inflated bytes, and a case that may not inflate must yield no output at all.
struct InflateCase {
    const char* name;
    QByteArray data;
    qsizetype limit;
    bool inflates;
};

TEST(ZLibSupport, StopsAtTheLimitAndRejectsDamage) {
    // Eight MiB of zeros deflate to only some kilobytes, so the size of the input gives no warning
    // of the size of the output.
    const QByteArray bomb = deflateWith(QByteArray(8 * 1024 * 1024, '\0'), 15);
    const QByteArray good = deflateWith("<ovk type=\"104\"></ovk>", 15);
    // The limit is inclusive: 8 MiB pass a limit of 8 MiB. Cutting six bytes removes the four-byte
    // checksum and the end of the data before it. The damaged case keeps the valid two-byte zlib
    // header, so the error lies behind it.
    const InflateCase cases[] = {
        {"bomb past the limit", bomb, 1024 * 1024, false},
        {"exactly at the limit", bomb, 8 * 1024 * 1024, true},
        {"cut short", good.left(good.size() - 6), 1024, false},
        {"damaged", good.left(4) + QByteArray(40, 'x'), 1024, false},
        {"not compressed", "<ovk type=\"104\"></ovk>", 1024, false},
    };
    for (const InflateCase& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(ZLibSupport::inflate(test.data, test.limit).has_value(), test.inflates);
    }
    // Empty input counts as an empty body and not as a stream cut short, so it succeeds.
    const std::optional<QByteArray> empty = ZLibSupport::inflate(QByteArray(), 1024);
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->isEmpty());
}

// Step by step, whatever the step, the same output and the same verdicts as in one go.
TEST(ZLibSupport, InflatesInStepsOfAnySize) {
    // Base64 turns the 70000 bytes into 93336 characters that deflate only by about a quarter, so
    // the smaller budgets need many steps.
    const QByteArray text = randomBytes(70000).toBase64();
    const QByteArray compressed = deflateWith(text, 15);
    const InflateCase cases[] = {
        {"whole", compressed, 1 << 20, true},
        {"exactly at the limit", compressed, text.size(), true},
        {"a byte past the limit", compressed, text.size() - 1, false},
        {"cut short", compressed.chopped(10), 1 << 20, false},
    };
    for (const InflateCase& test : cases) {
        for (const qsizetype budget : {qsizetype(1), qsizetype(4093), qsizetype(1) << 20}) {
            SCOPED_TRACE(testing::Message() << test.name << ", steps of " << budget);
            Inflater inflater(test.data, test.limit);
            Inflater::Progress progress = Inflater::Progress::More;
            int steps = 0;
            // The cap ends the loop if step() stops making progress. Progress then still reads
            // More, which counts as not done. Even steps of one byte stay far below a million
            // here.
            while (progress == Inflater::Progress::More && ++steps < 1000000)
                progress = inflater.step(budget);
            EXPECT_EQ(progress == Inflater::Progress::Done, test.inflates);
            // After a failure the output must be empty, even though earlier steps may already have
            // inflated part of the text.
            EXPECT_EQ(inflater.takeOutput(), test.inflates ? text : QByteArray());
        }
    }
}

} // namespace
