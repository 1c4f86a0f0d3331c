/*
 * Feeds small property lists, as text and as XML, to PropertyList::parse and checks the QVariant
 * that comes back. Well-formed input becomes nested maps and lists that are looked up by key or
 * index, while malformed input must give an invalid variant instead of a partial result. The cases
 * are independent of each other and need no files on disk.
 */
#include "platform/PropertyList.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

namespace {

// One entry for each spelling the text form allows: quoted with a trailing comment, escaped, bare,
// a key without a value, and single quoted. The raw literal passes the backslashes on untouched,
// so it is the parser that turns \U00e9 into the single character 0xe9. A key without a value
// stands for itself, so "Same" maps to "Same".
TEST(PropertyList, ReadsStringsTablesInTheirTextForm) {
    const QByteArray table = R"(/* Menu */
"Log" = "Protokoll";   // the log window
"Say \"hi\"\n" = "Tab\there \\ \U00e9";
Bare_key-1.0 = bare/value:2;
"Same";
'single' = 'quoted';
)";
    const QVariantMap map = PropertyList::parse(table).toMap();
    EXPECT_EQ(map.size(), 5);
    EXPECT_EQ(map.value("Log").toString(), "Protokoll");
    EXPECT_EQ(map.value("Say \"hi\"\n").toString(), QString("Tab\there \\ ") + QChar(0xe9));
    EXPECT_EQ(map.value("Bare_key-1.0").toString(), "bare/value:2");
    EXPECT_EQ(map.value("Same").toString(), "Same");
    EXPECT_EQ(map.value("single").toString(), "quoted");

    // The byte order mark goes in front of the UTF-16 bytes, and parse gets no other hint of the
    // encoding.
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringEncoder::Flag::WriteBom);
    const QByteArray wide = utf16.encode(QString::fromUtf8("\"Log\" = \"Журнал\";"));
    EXPECT_EQ(PropertyList::parse(wide).toMap().value("Log").toString(), QString::fromUtf8("Журнал"));
    // The array mixes a bare word, a quoted string and a dictionary, which count as three
    // elements.
    EXPECT_EQ(PropertyList::parse("{ a = (1, \"two\", { b = c; }); }").toMap().value("a").toList().size(), 3);
    EXPECT_TRUE(PropertyList::parse("/* nothing */").toMap().isEmpty());
}

TEST(PropertyList, MalformedTextReadsAsNothing) {
    const QByteArray cases[] = {
        "\"Log\" = \"Protokoll\"", // no semicolon
        "\"Log\" = \"Protokoll;",  // open quote
        "\"Log\" = ;",             // no value
        "/* open comment",
        "{ a = b; ",          // open brace
        "( a, b",             // open array
        "\"a\" = \"\\U12\";", // short escape
        QByteArray(200, '{'), // deeper than any table
    };
    for (const QByteArray& text : cases)
        EXPECT_FALSE(PropertyList::parse(text).isValid()) << text.toStdString();
}

TEST(PropertyList, ReadsTheXmlForm) {
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <key>de.lproj</key>
    <dict><key>Quit APPLICATIONNAME</key><string>APPLICATIONNAME beenden</string></dict>
    <key>list</key>
    <array><integer>5109</integer><real>0.5</real><true/><false/><string></string></array>
    <key>empty</key><dict/>
</dict>
</plist>
)";
    const QVariantMap map = PropertyList::parse(xml).toMap();
    EXPECT_EQ(map.value("de.lproj").toMap().value("Quit APPLICATIONNAME").toString(),
              "APPLICATIONNAME beenden");
    const QVariantList list = map.value("list").toList();
    // This has to be an ASSERT, because the indexing below would run past the end of a shorter
    // list.
    ASSERT_EQ(list.size(), 5);
    EXPECT_EQ(list[0].toLongLong(), 5109);
    EXPECT_EQ(list[1].toDouble(), 0.5);
    EXPECT_TRUE(list[2].toBool());
    EXPECT_FALSE(list[3].toBool());
    EXPECT_TRUE(map.value("empty").toMap().isEmpty());

    // In turn: a key without a value, a value without a key, and a string element closed by the
    // wrong tag.
    EXPECT_FALSE(PropertyList::parse("<plist><dict><key>a</key></dict></plist>").isValid());
    EXPECT_FALSE(PropertyList::parse("<plist><dict><string>a</string></dict></plist>").isValid());
    EXPECT_FALSE(PropertyList::parse("<plist><dict><key>a</key><string>b</dict>").isValid());
    EXPECT_FALSE(PropertyList::readFile("/nonexistent/MainMenuTranslations.plist").isValid());
}

} // namespace
