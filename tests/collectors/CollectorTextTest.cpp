#include "collectors/CollectorText.h"

#include <gtest/gtest.h>

namespace {

TEST(CollectorText, DecodesTheFiveEntitiesOnce) {
    struct Case {
        const char* text;
        const char* decoded;
    };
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
    CollectorText::appendMissing(list, {"b", "", "c", "a", "c", "d"});
    EXPECT_EQ(list, QStringList({"a", "b", "c", "d"}));

    QStringList many;
    for (int i = 0; i < 1000; ++i)
        many.append(QString::number(i));
    CollectorText::appendMissing(list, many);
    ASSERT_EQ(list.size(), CollectorText::kMaxAccumulatedEntries);
    EXPECT_EQ(list.last(), QString::number(CollectorText::kMaxAccumulatedEntries - 5));
}

} // namespace
