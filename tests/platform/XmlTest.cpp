#include "platform/XmlElement.h"
#include "platform/XmlEventParser.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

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
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"<ovk type=101 name=Zoë & Co <1>", "<stat samples=0",
                                                         "/stat", "/ovk"}));
    EXPECT_EQ(root.attribute("type"), "101");
    EXPECT_FALSE(root.attribute("code").has_value());
}

TEST(XmlEventParser, KeepsWhatCameBeforeAFault) {
    Recorder recorder;
    EXPECT_FALSE(XmlEventParser::parse("<ovk><stat type=\"cpu\"/><s v=", recorder));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"<ovk", "<stat type=cpu", "/stat"}));
}

TEST(XmlEventParser, RefusesDocumentTypesAndTheirEntities) {
    Recorder recorder;
    const char* bomb = "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\">"
                       "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><ovk n=\"&b;\"/>";
    EXPECT_FALSE(XmlEventParser::parse(bomb, recorder));
    EXPECT_TRUE(recorder.events.empty());
}

TEST(XmlAttributes, ReadsNumbersAndTextsAndCopies) {
    OwnedXmlAttributes owned{{"interval", " 3"}, {"name", "eth0"}, {"loading", ""}};
    XmlAttributes attributes = owned;
    EXPECT_EQ(attributes.integer("interval"), 3);
    EXPECT_EQ(attributes.integer("missing"), 0);
    EXPECT_TRUE(attributes.contains("loading"));
    EXPECT_TRUE(attributes.string("missing").isNull());
    EXPECT_EQ(attributes.string("name"), "eth0");

    OwnedXmlAttributes copy = owned;
    copy.set("name", "en1");
    copy.set("uuid", "x");
    EXPECT_EQ(copy.view().string("name"), "en1");
    EXPECT_EQ(copy.view().string("uuid"), "x");
    EXPECT_EQ(attributes.string("name"), "eth0");
}

} // namespace
