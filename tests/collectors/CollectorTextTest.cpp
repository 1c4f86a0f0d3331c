/*
 * Checks the text helpers of CollectorText: entity decoding, merging lists without duplicates up
 * to a limit, and telling whether comma-separated pieces are already held. Several cases pin down
 * malformed or partial input.
 */
#include "collectors/CollectorText.h"

#include <gtest/gtest.h>

namespace {

TEST(CollectorText, DecodesTheFiveEntitiesOnce) {
    struct Case {
        const char* text;
        const char* decoded;
    };
    // Decoding passes over the text once, so a doubly escaped entity loses one level. Numeric,
    // unknown and unterminated entities stay as they are.
    const Case cases[] = {
        {"plain", "plain"},
        {"A &amp; B", "A & B"},
        {"&lt;&gt;&quot;&apos;", "<>\"'"},
        {"&amp;lt;", "&lt;"},
        {"&amp;amp;", "&amp;"},
        {"& &amp &#38; &unknown; &", "& &amp &#38; &unknown; &"},
        {"Caf\xc3\xa9 &amp; B\xc3\xa4r", "Caf\xc3\xa9 & B\xc3\xa4r"},
        {"&", "&"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CollectorText::decodedEntities(QString::fromUtf8(c.text)), QString::fromUtf8(c.decoded))
            << c.text;
}

TEST(CollectorText, AppendsOnlyNewNonEmptyPieces) {
    QStringList list{"a", "b"};
    // Here b and a are already held, the empty piece is dropped, and the second c repeats one just
    // added.
    CollectorText::appendMissing(list, {"b", "", "c", "a", "c", "d"});
    EXPECT_EQ(list, QStringList({"a", "b", "c", "d"}));

    QStringList many;
    for (int i = 0; i < 1000; ++i)
        many.append(QString::number(i));
    CollectorText::appendMissing(list, many);
    ASSERT_EQ(list.size(), CollectorText::kMaxAccumulatedEntries);
    // Four letters come first, so the numbers from 0 to the limit minus 5 fill the rest.
    EXPECT_EQ(list.last(), QString::number(CollectorText::kMaxAccumulatedEntries - 5));
}

TEST(CollectorText, TellsWhetherEveryPieceIsHeld) {
    const QStringList list{"10.0.0.2", "b\u00e9"};
    const QStringList other{"fe80::1"};
    struct Case {
        const char* text;
        bool held;
    };
    // A piece must match a whole entry, not just its beginning, while the empty piece after a
    // trailing comma is ignored. The two lists hold three entries together, so four pieces are too
    // many.
    const Case cases[] = {
        {"10.0.0.2", true},
        {"fe80::1,10.0.0.2", true},
        {"b\xc3\xa9", true},
        {"10.0.0.2,10.0.0.3", false},
        {"10.0.0", false},
        {"10.0.0.2,", true},
        // More pieces than the lists hold answer no without a look.
        {"10.0.0.2,10.0.0.2,10.0.0.2,10.0.0.2", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CollectorText::holdsEveryPiece(c.text, list, other), c.held) << c.text;
}

} // namespace
