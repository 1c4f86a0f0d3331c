// Unescaping of names that come from agents.
#include "kit/OrvixUtilities.h"

#include <gtest/gtest.h>

namespace {

TEST(OrvixUtilities, UnescapesTheFiveEntitiesAmpersandFirst) {
    const std::pair<QString, QString> cases[] = {
        {"Macintosh HD", "Macintosh HD"},
        {"Tom &amp; Jerry&apos;s &quot;disk&quot;", "Tom & Jerry's \"disk\""},
        {"&lt;CPU&gt; &gt; 90", "<CPU> > 90"},
        // The ampersand that "&amp;" leaves starts the next entity.
        {"&amp;lt;", "<"},
        {"&amp;amp;", "&amp;"},
        {"&unknown; & &", "&unknown; & &"},
        {"", ""},
    };
    for (const auto& [escaped, plain] : cases)
        EXPECT_EQ(OrvixUtilities::sharedUtilities().unescapedString(escaped).toStdString(),
                  plain.toStdString());
}

} // namespace
