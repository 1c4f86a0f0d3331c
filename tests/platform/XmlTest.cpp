/*
 * Tests an XML writer and an event-driven XML reader against each other, against Qt's stream
 * writer and against expected event lists. Elements are built in memory and serialised, and the
 * bytes go either to the writer comparison or through the parser into a recording handler that
 * turns events into strings, so that documents can be compared as plain vectors. The parser is
 * driven in two ways: a whole document in one call, or begin followed by feed with a flag on the
 * last piece, until feed returns false or that piece is in. Many cases reuse one parser object on
 * purpose, to show that nothing carries over from the document before.
 */
#include "platform/XmlElement.h"
#include "platform/XmlEventParser.h"

#include <QXmlStreamWriter>

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Flattens events into strings: "<name key=value" for a start and "/name" for an end. Values
// appear as the parser delivers them, without quotes or escaping, and the text is copied, so the
// events stay readable after the parse.
struct Recorder : XmlEventParser::Handler {
    std::vector<std::string> events;
    void startElement(std::string_view name, const XmlAttributes& attributes) override {
        std::string event = "<" + std::string(name);
        attributes.forEach([&](std::string_view key, std::string_view value) {
            event += " " + std::string(key) + "=" + std::string(value);
        });
        events.push_back(event);
    }
    void endElement(std::string_view name) override { events.push_back("/" + std::string(name)); }
};

TEST(XmlElement, WritesAttributesInOrderAsUtf8) {
    XmlElement root("ovk");
    root.addAttribute("type", "101");
    root.addAttribute("name", "Zoë & Co <1>");
    XmlElement stat("stat");
    stat.addAttribute("samples", "0");
    root.addChild(stat);

    Recorder recorder;
    ASSERT_TRUE(XmlEventParser::parse(root.toDocument(), recorder));
    // The closing ">" of the first event belongs to the value "Zoë & Co <1>", which has come back
    // unescaped; the recorder itself adds no ">".
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"<ovk type=101 name=Zoë & Co <1>", "<stat samples=0",
                                                         "/stat", "/ovk"}));
    EXPECT_EQ(root.attribute("type"), "101");
    EXPECT_FALSE(root.attribute("code").has_value());
}

// Reference serialisation: walks the same element tree through QXmlStreamWriter, attributes before
// children, as the writer accepts attributes only while the start tag is open.
QByteArray writtenByQt(const XmlElement& root) {
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    // A std::function rather than a plain lambda, because the body has to call itself for the
    // children.
    const std::function<void(const XmlElement&)> write = [&](const XmlElement& element) {
        writer.writeStartElement(element.name());
        for (const auto& [name, value] : element.attributes())
            writer.writeAttribute(name, value);
        for (const XmlElement& child : element.children())
            write(child);
        writer.writeEndElement();
    };
    writer.writeStartDocument();
    write(root);
    // The document is returned without writeEndDocument, which would add a newline after the root
    // and spoil the byte comparison.
    return bytes;
}

// Covers the empty value, plain text, the characters that markup reserves, whitespace that
// attribute reading would otherwise normalise to spaces, text beyond ASCII (the emoji is a
// surrogate pair in a QString), and characters XML 1.0 does not allow at all.
const QString kAttributeValues[] = {"",
                                    "0|1797100433|12",
                                    "a<b>c&d\"e'f",
                                    "tab\tline\nreturn\r",
                                    "Zoë 東京 🙂",
                                    QString("bell\x01 vt\v ff\f end") + QChar(0xFFFE) + QChar(0xFFFF) + "."};

// The hand-written serialisation keeps to the bytes of Qt's writer, and nothing follows the root.
TEST(XmlElement, WritesTheSameBytesAsQtsWriter) {
    for (const QString& value : kAttributeValues) {
        SCOPED_TRACE(value.toStdString());
        XmlElement root("ovk");
        root.addAttribute("type", "103");
        XmlElement stat("stat");
        stat.addAttribute("type", "network");
        stat.addAttribute("keys", value);
        XmlElement item("item");
        item.addAttribute("samples", value);
        stat.addChild(item);
        // An element with neither attributes nor children exercises the short "<item/>" form next
        // to a sibling that has an attribute.
        stat.addChild(XmlElement("item"));
        root.addChild(stat);
        root.addChild(XmlElement("stat"));
        EXPECT_EQ(root.toDocument().toStdString(), writtenByQt(root).toStdString());
        EXPECT_EQ(XmlElement("ovk").toDocument().toStdString(), writtenByQt(XmlElement("ovk")).toStdString());
    }
}

// Children given as bytes written by hand are sent as they are, and read back as elements when asked for,
// also once more children are added.
TEST(XmlElement, ChildrenGivenAsTheirBytesActAsElements) {
    for (const QString& value : kAttributeValues) {
        SCOPED_TRACE(value.toStdString());
        XmlElement expected("stat");
        XmlElement item("item");
        item.addAttribute("samples", value);
        expected.addChild(item);
        expected.addChild(XmlElement("item"));

        // Spells out by hand the two children that expected holds as elements. writeAttributeValue
        // appends just the escaped value, so the quotes around it have to be supplied here.
        QByteArray written = "<item samples=\"";
        XmlElement::writeAttributeValue(written, value);
        written += "\"/><item/>";
        XmlElement stat("stat");
        stat.setWrittenChildren(written);
        EXPECT_EQ(stat.toDocument(), expected.toDocument());

        // Copies the children one by one into a new element, so equality with expected shows that
        // reading the written bytes lost nothing, including the escaped value.
        XmlElement readBack("stat");
        for (const XmlElement& child : stat.children())
            readBack.addChild(child);
        ASSERT_EQ(readBack.children().size(), 2);
        EXPECT_EQ(readBack.children()[0].name(), "item");
        EXPECT_EQ(readBack.toDocument(), expected.toDocument());

        // Adding after children() has been called checks that the new child lands behind the two
        // written ones, and that those are neither dropped nor sent twice.
        stat.addChild(XmlElement("last"));
        expected.addChild(XmlElement("last"));
        EXPECT_EQ(stat.toDocument(), expected.toDocument());
    }
}

// A document written over a reused buffer is the one written afresh, whatever the buffer held; a copy taken
// before (a request still being sent) keeps its bytes, and a buffer far larger than the document is let go.
TEST(XmlElement, WritesADocumentOverAReusedBuffer) {
    XmlElement root("ovk");
    root.addAttribute("type", "103");
    XmlElement stat("stat");
    // The padding brings the document to a little over 5000 bytes, so that the capacity bound
    // below, roughly 14 KB, is far under the 16 MiB buffer of the last case.
    stat.setWrittenChildren(QByteArray(5000, ' ') + "<item samples=\"7\"/>");
    root.addChild(stat);
    const QByteArray expected = root.toDocument();
    const QByteArray longer(2 * expected.size(), 'x');
    struct Case {
        const char* name;
        QByteArray before;
        bool shared;
    };
    const Case cases[] = {
        {"empty", QByteArray(), false},
        {"an earlier, shorter document", XmlElement("ovk").toDocument(), false},
        {"an earlier, longer one", longer, false},
        {"a document still being sent", longer, true},
        {"far more room than needed", QByteArray(16 << 20, 'x'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray buffer = c.before;
        // Without this the buffer would share its storage with the entry in the case table, and
        // the cases meant to be unshared would behave like the shared one.
        buffer.detach();
        // Taken after the detach, so it shares storage with the buffer alone; writing in place
        // would then show up as changed bytes in inFlight.
        const QByteArray inFlight = c.shared ? buffer : QByteArray();
        root.writeDocument(buffer);
        EXPECT_EQ(buffer, expected);
        if (c.shared) {
            EXPECT_EQ(inFlight, c.before);
        }
        // Twice the document plus 4096 leaves room for the longer earlier document to be reused,
        // but not for the oversized buffer to be kept.
        EXPECT_LE(buffer.capacity(), 2 * expected.size() + 4096);
    }
}

// Qt's writer breaks off the document at a lone surrogate; a request must stay well formed.
TEST(XmlElement, ALoneSurrogateLeavesTheDocumentWellFormed) {
    XmlElement root("ovk");
    root.addAttribute("code", QString("12") + QChar(0xD800) + "34");
    root.addAttribute("type", "102");
    Recorder recorder;
    ASSERT_TRUE(XmlEventParser::parse(root.toDocument(), recorder));
    ASSERT_EQ(recorder.events.size(), 2u);
    // The attribute written after the damaged one must still arrive whole. What the surrogate
    // itself turns into is left open, hence the check on the end of the event only.
    EXPECT_TRUE(recorder.events[0].ends_with(" type=102")) << recorder.events[0];
}

TEST(XmlEventParser, KeepsWhatCameBeforeAFault) {
    Recorder recorder;
    EXPECT_FALSE(XmlEventParser::parse("<ovk><stat type=\"cpu\"/><s v=", recorder));
    // The unfinished "<s v=" gives no event, and "/ovk" is absent because no end tag was read: the
    // parser does not make up ends for elements still open at the fault.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"<ovk", "<stat type=cpu", "/stat"}));
}

TEST(XmlEventParser, RefusesDocumentTypesAndTheirEntities) {
    Recorder recorder;
    // Entity b stands for ten times a, and a for ten letters, so "&b;" would grow to 100
    // characters. The empty event list shows that the parse stops before the root is reported.
    const char* bomb = "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\">"
                       "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><ovk n=\"&b;\"/>";
    EXPECT_FALSE(XmlEventParser::parse(bomb, recorder));
    EXPECT_TRUE(recorder.events.empty());
}

// Nesting costs memory per level: what goes deeper than any reply stops the parse at the first level too
// deep, and the handler never hears of it, nor of its end.
TEST(XmlEventParser, StopsAtElementsNestedTooDeep) {
    // Wraps the innermost element in levels - 1 pairs of "<e>", so the innermost one sits exactly
    // at the given level: 3 levels give "<e><e><s/></e></e>".
    const auto nested = [](int levels, const std::string& innermost) {
        std::string document;
        for (int level = 1; level < levels; ++level)
            document += "<e>";
        document += innermost;
        for (int level = 1; level < levels; ++level)
            document += "</e>";
        return document;
    };
    struct Case {
        int levels;
        std::string innermost;
        bool parsed;
    };
    // The depth limit itself is still accepted and one more is not. "<s/>" and "<s></s>" are both
    // tried because with expat the end of an empty element can still be reported after the parse
    // was stopped in its start.
    const Case cases[] = {
        {XmlEventParser::maximumDepth, "<s/>", true},
        {XmlEventParser::maximumDepth + 1, "<s/>", false},
        {XmlEventParser::maximumDepth + 1, "<s></s>", false},
        {100000, "<s/>", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.levels);
        Recorder recorder;
        const std::string document = nested(test.levels, test.innermost);
        EXPECT_EQ(
            XmlEventParser::parse(QByteArrayView(document.data(), qsizetype(document.size())), recorder),
            test.parsed);
        const auto starts = std::count_if(recorder.events.begin(), recorder.events.end(),
                                          [](const std::string& event) { return event[0] == '<'; });
        // One level too deep, the recorded starts are the maximumDepth outer elements; the refused
        // "<s" is not among them.
        EXPECT_EQ(starts, std::min(test.levels, XmlEventParser::maximumDepth));
        EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "/s"), test.parsed ? 1 : 0);
    }
}

// One parser serves a connection's replies one after the other: whatever stopped the one before, each
// document reads as it would with a parser of its own, also one that a handler parses meanwhile.
// Documents whole, broken, refused, too deep and large.
std::vector<std::string> sampleDocuments() {
    std::string deep;
    // Counting from 0 up to and including the limit opens one element too many, so the depth ends
    // this document before its missing end tags matter.
    for (int level = 0; level <= XmlEventParser::maximumDepth; ++level)
        deep += "<e>";
    // The value alone is keptParserLimit characters long, which puts the whole document above that
    // limit.
    const std::string large =
        "<ovk><s v=\"" + std::string(XmlEventParser::keptParserLimit, 'x') + "\"/></ovk>";
    // Order matters when one parser takes these in turn: a whole document follows the refused one,
    // and another follows the large one, so leftover state would show there.
    return {
        "<ovk type=\"105\" length=\"12\"></ovk>",
        "<ovk><stat type=\"cpu\"/><s v=",
        "<ovk a=\"1\" a=\"2\"/>",
        "<!DOCTYPE l [<!ENTITY a \"aaaa\">]><ovk n=\"&a;\"/>",
        "<ovk><stat type=\"cpu\"><s i=\"1\" v=\"2\"/></stat></ovk>",
        deep,
        "<ovk/><ovk/>",
        large,
        "<ovk type=\"104\"></ovk>",
    };
}

TEST(XmlEventParser, ParsesDocumentAfterDocumentAsAFreshParserWould) {
    const std::vector<std::string> documents = sampleDocuments();
    XmlEventParser reused;
    for (const std::string& document : documents) {
        SCOPED_TRACE(document.substr(0, 60));
        const QByteArrayView view(document.data(), qsizetype(document.size()));
        Recorder fresh;
        Recorder again;
        // The static call gives the reference result. Events are compared for failing documents
        // too, so both must stop at the same place.
        const bool freshResult = XmlEventParser::parse(view, fresh);
        EXPECT_EQ(reused.parseDocument(view, again), freshResult);
        EXPECT_EQ(again.events, fresh.events);
    }

    // Parses a second document with the same parser object from inside a start event, while the
    // outer document is still under way.
    struct Nesting : Recorder {
        XmlEventParser* parser = nullptr;
        bool innerParsed = false;
        void startElement(std::string_view name, const XmlAttributes& attributes) override {
            Recorder::startElement(name, attributes);
            if (name == "outer") {
                Recorder inner;
                // Two events are the start and end of "<inner/>"; they must reach the inner
                // recorder and not the outer one.
                innerParsed = parser->parseDocument("<inner/>", inner) && inner.events.size() == 2;
            }
        }
    } nesting;
    nesting.parser = &reused;
    EXPECT_TRUE(reused.parseDocument("<outer><x/></outer>", nesting));
    EXPECT_TRUE(nesting.innerParsed);
    // The outer document goes on after the nested parse, with its remaining events in order and
    // none of the inner ones mixed in.
    EXPECT_EQ(nesting.events, (std::vector<std::string>{"<outer", "<x", "/x", "/outer"}));
}

// Parsers are shared through the thread's idle ones: documents under way in more objects than are kept idle,
// fed in turns, each give what they give alone, again and again.
TEST(XmlEventParser, DocumentsUnderWayAtOnceKeepTheirOwnParsers) {
    std::vector<std::string> documents = sampleDocuments();
    // Small pieces of a huge token cost time quadratic in its length.
    std::erase_if(documents, [](const std::string& document) { return document.size() > 4096; });
    // Two more than the number kept idle, so that the documents open at once cannot all be served
    // from idle parsers.
    std::vector<XmlEventParser> parsers(size_t(XmlEventParser::keptIdleParsers) + 2);
    for (int round = 0; round < 3; ++round) {
        // Both vectors get their full size up front, because begin is given a reference to an
        // element that later feeds write to; growing the vector would move it.
        std::vector<Recorder> alone(parsers.size()), together(parsers.size());
        std::vector<QByteArrayView> views;
        for (size_t i = 0; i < parsers.size(); ++i) {
            // The round shifts the choice by one, so a parser object gets another document each
            // time: the first takes documents 0, 1 and 2 over the three rounds.
            const std::string& document = documents[(i + size_t(round)) % documents.size()];
            views.emplace_back(document.data(), qsizetype(document.size()));
            // This whole parse runs while the parsers begun earlier in the loop are still open,
            // which mixes complete documents in with unfinished ones.
            XmlEventParser::parse(views[i], alone[i]);
            ASSERT_TRUE(parsers[i].begin(together[i]));
        }
        std::vector<bool> open(parsers.size(), true);
        // One offset serves all the documents, which advance in step by 5 bytes until the longest
        // is finished or has failed.
        for (qsizetype from = 0; std::count(open.begin(), open.end(), true) > 0; from += 5) {
            for (size_t i = 0; i < parsers.size(); ++i) {
                // Needed before slicing: for a document already at its end the offset may lie past
                // the view, and the length below would turn negative.
                if (!open[i])
                    continue;
                // The 34 bytes of the first sample come as six pieces of 5 and a last one of 4,
                // for which from + length reaches the size and the final flag is set.
                const qsizetype length = std::min<qsizetype>(5, views[i].size() - from);
                const bool last = from + length >= views[i].size();
                // The feed comes first in the condition, so the last piece is still parsed before
                // the document is marked closed.
                open[i] = parsers[i].feed(views[i].sliced(from, length), last) && !last;
            }
        }
        for (size_t i = 0; i < parsers.size(); ++i)
            EXPECT_EQ(together[i].events, alone[i].events) << "round " << round << ", parser " << i;
    }
}

// In pieces of any size, the same events and the same verdict as in one go; a handler may abandon the
// document, and the parser then takes the next.
TEST(XmlEventParser, ParsesInPiecesAsInOneGo) {
    XmlEventParser parser;
    for (const std::string& document : sampleDocuments()) {
        const QByteArrayView view(document.data(), qsizetype(document.size()));
        Recorder whole;
        const bool wholeResult = XmlEventParser::parse(view, whole);
        // Single bytes split every token, 7 cuts at shifting places, and 65536 takes the small
        // documents in one piece.
        for (const qsizetype piece : {qsizetype(1), qsizetype(7), qsizetype(1) << 16}) {
            // expat scans a token again with each piece that does not complete it.
            if (piece < 1024 && view.size() > 4096)
                continue;
            SCOPED_TRACE(testing::Message() << document.substr(0, 60) << ", pieces of " << piece);
            Recorder pieces;
            ASSERT_TRUE(parser.begin(pieces));
            bool result = true;
            // Stops at the first false, as feeding on after a failure would say nothing more about
            // the verdict; the final flag goes with the piece that reaches the end.
            for (qsizetype from = 0; result && from < view.size(); from += piece) {
                const qsizetype length = std::min(piece, view.size() - from);
                result = parser.feed(view.sliced(from, length), from + length == view.size());
            }
            EXPECT_EQ(result, wholeResult);
            EXPECT_EQ(pieces.events, whole.events);
        }
    }

    struct Abandoning : Recorder {
        XmlEventParser* parser = nullptr;
        void startElement(std::string_view name, const XmlAttributes& attributes) override {
            Recorder::startElement(name, attributes);
            if (name == "stop")
                parser->abandon();
        }
    } abandoning;
    abandoning.parser = &parser;
    ASSERT_TRUE(parser.begin(abandoning));
    EXPECT_FALSE(parser.feed("<ovk><a/><stop/><b/>", false));
    EXPECT_FALSE(parser.feed("</ovk>", true)) << "the document has ended";
    // "/stop" still arrives because start and end come from the same empty tag, while "<b/>" from
    // the same piece is no longer reported.
    EXPECT_EQ(abandoning.events, (std::vector<std::string>{"<ovk", "<a", "/a", "<stop", "/stop"}));
    Recorder next;
    EXPECT_TRUE(parser.parseDocument("<ovk/>", next));
    EXPECT_EQ(next.events.size(), 2u);
}

// A token that stays open over many pieces ends the document once more than the limit of it has been fed:
// expat would scan it again with each piece. Text and spaces are no token, and a document in one go is
// never cut.
TEST(XmlEventParser, EndsTheDocumentAtATokenTooLongInPieces) {
    constexpr qsizetype limit = XmlEventParser::maximumTokenBytes;
    // Over the limit by one whole piece of the size fed below, so the excess does not depend on
    // where the pieces happen to be cut.
    const std::string over(limit + 64 * 1024, 'x');
    // The 64 bytes spare leave room for the markup around the value or comment, which counts
    // towards the token.
    const std::string under(limit - 64, 'x');
    // The names are numbered because a repeated attribute is a fault of its own. No single
    // attribute is long here; it is the start tag as a whole that exceeds the limit.
    std::string manyAttributes = "<s";
    for (int i = 0; qsizetype(manyAttributes.size()) <= limit + 64 * 1024; ++i)
        manyAttributes += " a" + std::to_string(i) + "=\"\"";
    struct Case {
        const char* name;
        std::string document;
        bool parsed;
    };
    const Case cases[] = {
        {"an attribute value", "<ovk><a/><s v=\"" + over + "\"/><b/></ovk>", false},
        {"a comment", "<ovk><a/><!--" + over + "--><b/></ovk>", false},
        {"a comment before the root", "<!--" + over + "--><ovk><a/><b/></ovk>", false},
        {"a processing instruction", "<ovk><a/><?p " + over + "?><b/></ovk>", false},
        {"an element name", "<ovk><a/><s" + over + "/><b/></ovk>", false},
        {"a start tag of many attributes", "<ovk><a/>" + manyAttributes + "/><b/></ovk>", false},
        {"an attribute value just within", "<ovk><a/><s v=\"" + under + "\"/><b/></ovk>", true},
        {"a comment just within", "<ovk><a/><!--" + under + "--><b/></ovk>", true},
        {"text", "<ovk><a/>" + over + over + "<b/></ovk>", true},
        {"spaces", "<ovk><a/>" + std::string(3 * limit, ' ') + "<b/></ovk>", true},
    };
    XmlEventParser parser;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const QByteArrayView view(test.document.data(), qsizetype(test.document.size()));
        Recorder pieces;
        ASSERT_TRUE(parser.begin(pieces));
        bool result = true;
        constexpr qsizetype piece = 64 * 1024;
        for (qsizetype from = 0; result && from < view.size(); from += piece) {
            const qsizetype length = std::min(piece, view.size() - from);
            result = parser.feed(view.sliced(from, length), from + length == view.size());
        }
        EXPECT_EQ(result, test.parsed);
        // Looks for an exact event. "/b" stands after the long stretch and "/a" before it, except
        // where the comment opens the document and comes ahead of both.
        const auto saw = [&](const char* event) {
            return std::find(pieces.events.begin(), pieces.events.end(), event) != pieces.events.end();
        };
        EXPECT_EQ(saw("/b"), test.parsed);
        EXPECT_EQ(saw("/a"), !test.document.starts_with("<!--")) << "what came before the token is kept";
        Recorder whole;
        // The same parser then takes the full document, also right after a cut one, so this checks
        // recovery as well as the missing limit for a single call.
        EXPECT_TRUE(parser.parseDocument(view, whole)) << "in one go";
    }
}

TEST(XmlAttributes, FindsANameOnlyWhole) {
    struct Case {
        std::string_view name;
        const char* found;
    };
    // A null found means the name must be missing. The length 3 is given explicitly because a
    // string_view built from the literal alone would end at the NUL and become "s", which exists.
    const Case cases[] = {
        {"samples", "2"},      {"s", "1"},    {"sample", nullptr},
        {"samplesx", nullptr}, {"", nullptr}, {std::string_view("s\0x", 3), nullptr},
        {"S", nullptr},
    };
    const OwnedXmlAttributes owned{{"samples", "2"}, {"s", "1"}};
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.name));
        const std::optional<std::string_view> value = owned.view().value(test.name);
        ASSERT_EQ(value.has_value(), test.found != nullptr);
        if (value) {
            EXPECT_EQ(*value, test.found);
        }
    }
}

TEST(XmlAttributes, ReadsNumbersAndTextsAndCopies) {
    OwnedXmlAttributes owned{{"interval", " 3"}, {"name", "eth0"}, {"loading", ""}};
    XmlAttributes attributes = owned;
    EXPECT_EQ(attributes.integer("interval"), 3);
    // A missing number reads as 0, so telling it from a written 0 takes contains; likewise a
    // missing text is null, where a present but empty one counts as contained.
    EXPECT_EQ(attributes.integer("missing"), 0);
    EXPECT_TRUE(attributes.contains("loading"));
    EXPECT_TRUE(attributes.string("missing").isNull());
    EXPECT_EQ(attributes.string("name"), "eth0");

    OwnedXmlAttributes copy = owned;
    copy.set("name", "en1");
    copy.set("uuid", "x");
    EXPECT_EQ(copy.view().string("name"), "en1");
    EXPECT_EQ(copy.view().string("uuid"), "x");
    // The view was taken from owned before the copy was changed, so it must still show the old
    // value: copies do not share their attributes.
    EXPECT_EQ(attributes.string("name"), "eth0");
}

TEST(XmlAttributes, AssignsTextsAsStringDoes) {
    // Chosen by length: "eth0" and "eth1" differ only in content, "eth0.100" starts with the
    // shorter text, and the UTF-8 value has 5 bytes but 4 characters, so byte and character counts
    // disagree.
    const OwnedXmlAttributes owned{
        {"ascii", "eth0"}, {"other", "eth1"}, {"long", "eth0.100"}, {"empty", ""}, {"utf8", "Caf\xc3\xa9"}};
    const XmlAttributes attributes = owned.view();
    const char* const names[] = {"ascii", "other", "long", "empty", "utf8", "missing"};
    // Tries all 36 pairs of old and new text, including a text over itself and to or from a
    // missing one.
    for (const char* name : names) {
        for (const char* start : names) {
            SCOPED_TRACE(std::string(start) + " then " + name);
            QString field = attributes.string(start);
            field.detach();
            // Makes field share its storage, while alone below is the sole owner of its own.
            // Assigning must give the same text in both situations and leave this copy untouched.
            const QString copy = field;
            QString alone = attributes.string(start);
            alone.detach();
            attributes.assignString(name, field);
            attributes.assignString(name, alone);
            for (const QString& assigned : {field, alone}) {
                EXPECT_EQ(assigned, attributes.string(name));
                // Checked separately because a null QString compares equal to an empty one, so the
                // line above cannot tell "missing" from "empty".
                EXPECT_EQ(assigned.isNull(), attributes.string(name).isNull());
            }
            EXPECT_EQ(copy, attributes.string(start));
        }
    }
}

} // namespace
