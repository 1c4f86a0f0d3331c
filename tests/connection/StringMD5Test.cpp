/*
 * Checks the hexadecimal MD5 of a text and a second, digits-only form derived from it, for empty,
 * ASCII and non-ASCII input.
 */
#include "connection/StringMD5.h"

#include <gtest/gtest.h>

namespace {

TEST(StringMD5, DigestAndItsCharacterCodes) {
    struct Case {
        QString text;
        QString md5;
        QString numeric;
    };
    // The numeric form joins the decimal character codes of the digest's digits with every zero
    // left out. The first digest starts with d41d, whose codes 100, 52, 49, 100 become 1, 52, 49,
    // 1, hence "152491".
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e",
         "15249156991575612484898548521157564848575756119912565255511"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72",
         "5748484953485756519915521298481545754511255155611495512555"},
        {"é", "66ddcd97cfdeabb2f6fb8a999b4bc76f", // the UTF-8 bytes
         "54541199157559912111979898512541298569757575798529899555412"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(StringMD5::MD5(c.text), c.md5);
        EXPECT_EQ(StringMD5::MD5Numeric(c.text), c.numeric);
    }
}

} // namespace
