/*
 * Drives one item collector through a chain of replies and flag changes and checks after each that
 * the request it hands out equals one computed from scratch. requestFromNothing is the reference:
 * it reads the collector's items, type and session and keeps nothing between calls. liveReply
 * builds the short live replies sent through the ReplyDriver. The steps share one collector, so
 * each starts from the state left by those before it, and their order is part of the test.
 */
#include "TestCollectors.h"
#include "platform/CFormat.h"

#include <QHash>

#include <functional>
#include <gtest/gtest.h>

namespace {

// The request of an item collector worked out from nothing, the plain way: each item's identifiers as
// text, items with the same text in one group.
XmlElement requestFromNothing(const StatCollector& c) {
    struct Group {
        QString samples;
        QStringList keys;
        // False leaves the keys attribute out altogether, which is not the same as writing an
        // empty one.
        bool hasKeys = true;
    };
    std::vector<Group> selectedGroups;
    std::vector<Group> groups;
    bool someHidden = false;
    // Gives for each text the list its group is in and the index there. An index stays right when
    // push_back moves the groups in memory; a pointer would not.
    QHash<QString, std::pair<bool, size_t>> groupOfSamples;
    for (const auto& item : c.items()) {
        if (item->hidden) {
            someHidden = true;
            continue;
        }
        QString samples = cFormat("%.0f", item->lowestSampleForStorageType(0));
        if (item->selected) {
            // A selected item's text also covers the modes after 0, each set off by a bar, so it
            // cannot equal the plain number of an unselected item.
            for (int mode = 1; mode < StorageModes::kCount; ++mode)
                samples += '|' + cFormat("%.0f", item->lowestSampleForStorageType(mode));
        }
        if (const auto found = groupOfSamples.constFind(samples); found != groupOfSamples.cend()) {
            (found->first ? selectedGroups : groups)[found->second].keys.append(item->key);
            continue;
        }
        std::vector<Group>& list = item->selected ? selectedGroups : groups;
        // Has to come before push_back, since the list's present size is the index the new group
        // will get.
        groupOfSamples.insert(samples, {item->selected, list.size()});
        list.push_back(Group{samples, {item->key}});
    }
    // With a and c at 11, b at 10 and nothing hidden or selected, the groups are 11 for "a,c", 10
    // for "b" and a closing 0 without keys. If all three were at 10, one group without keys would
    // do. A hidden item rules out both short forms, unless no item is visible at all.
    if (selectedGroups.empty() && groups.empty())
        groups.push_back(Group{"0", {}, false});
    else if (!someHidden && groups.size() == 1)
        groups.front().hasKeys = false;
    else if (!someHidden)
        groups.push_back(Group{"0", {}, false});

    XmlElement stat("stat");
    stat.addAttribute("type", c.statType());
    stat.addAttribute("session", QString::number(c.session));
    if (someHidden)
        stat.addAttribute("partial", "1");
    const auto addGroup = [&stat](const Group& group) {
        XmlElement child("item");
        child.addAttribute("samples", group.samples);
        if (group.hasKeys)
            child.addAttribute("keys", group.keys.join(','));
        stat.addChild(std::move(child));
    };
    // Selected groups go out last found first, the others in the order found.
    std::for_each(selectedGroups.rbegin(), selectedGroups.rend(), addGroup);
    std::for_each(groups.begin(), groups.end(), addGroup);
    return stat;
}

// The extra text is pasted into the stat start tag, so it must begin with a space and hold whole
// attributes.
std::string liveReply(std::initializer_list<std::pair<const char*, const char*>> items,
                      const char* extra = "") {
    std::string xml =
        std::string("<ovk type=\"104\"><stat type=\"items\" interval=\"0\" session=\"5\"") + extra + ">";
    for (const auto& [key, id] : items)
        xml += std::string("<item uuid=\"") + key + "\" samples=\"1\"><s id=\"" + id + "\" d=\"1\"/></item>";
    return xml + "</stat></ovk>";
}

// Whatever happened to the collector, the request kept up to date is the one worked out from nothing,
// down to its bytes, and asking twice without a change gives the same again.
TEST(IncrementalRequest, EqualsTheRequestWorkedOutFromNothingAfterEveryChange) {
    ReplyDriver driver;
    ItemCollector& c = driver.add<ItemCollector>();
    // Looks the item up at each use, because replies between the steps can drop items. The steps
    // dereference the result, so the key must exist by then.
    const auto item = [&c](const char* key) { return c.findItem(key); };
    struct Step {
        const char* name;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"no items", [] {}},
        {"items come with one identifier",
         [&] {
             driver.reply(liveReply({{"a", "10"}, {"b", "10"}, {"c", "10"}}));
         }},
        {"samples for some items only",
         [&] {
             driver.reply(liveReply({{"a", "11"}, {"b", "10"}, {"c", "11"}}, " partial=\"1\""));
         }},
        {"the same identifier as text, as a fraction",
         [&] {
             // 11.2 is printed as 11, so a and c belong in one group although their numbers
             // differ.
             driver.reply(liveReply({{"a", "11.2"}, {"b", "10"}, {"c", "11"}}));
         }},
        {"an item selected", [&] { item("b")->selected = true; }},
        {"a history reply for the selected item",
         [&] {
             driver.reply(
                 "<ovk type=\"104\"><stat type=\"items\" interval=\"3\" session=\"5\"><item uuid=\"b\" "
                 "samples=\"2\"><s id=\"70\"/><s id=\"71\"/></item></stat></ovk>");
         }},
        {"a history reply for an item not selected",
         [&] {
             // Mode 2 is not in the text of an unselected item; it starts to count when the next
             // step selects c.
             driver.reply(
                 "<ovk type=\"104\"><stat type=\"items\" interval=\"2\" session=\"5\"><item uuid=\"c\" "
                 "samples=\"1\"><s id=\"40\"/></item></stat></ovk>");
         }},
        {"a second item selected", [&] { item("c")->selected = true; }},
        {"an item hidden", [&] { item("a")->hidden = true; }},
        {"a partial reply brings a new item",
         [&] {
             driver.reply(liveReply({{"d", "12"}}, " partial=\"1\""));
         }},
        {"the live reply leaves items out",
         [&] {
             driver.reply(liveReply({{"c", "13"}, {"d", "13"}}));
         }},
        {"an item goes and another comes in its place",
         [&] {
             // No request is made between these replies. The items go from c and d to d and e, so
             // their number is the same at both requests and only the keys tell them apart.
             driver.reply(liveReply({{"d", "14"}}));
             driver.reply(liveReply({{"d", "14"}, {"e", "14"}}));
         }},
        {"selection and hiding undone",
         [&] {
             for (const auto& i : c.items())
                 i->selected = i->hidden = false;
         }},
        {"rings cleared", [&] { c.clearStorageForType(0); }},
        {"items beyond the limit are dropped",
         [&] {
             // The identifiers cycle through 100, 101 and 102, so k0 and k3 share a group while k1
             // starts another.
             std::string xml = "<ovk type=\"104\"><stat type=\"items\" interval=\"0\" session=\"5\">";
             for (size_t i = 0; i < StatCollector::kMaxItems + 20; ++i)
                 xml += "<item uuid=\"k" + std::to_string(i) + "\" samples=\"1\"><s id=\"" +
                        std::to_string(100 + i % 3) + "\"/></item>";
             driver.reply(xml + "</stat></ovk>");
         }},
        {"a new session",
         [&] {
             driver.reply(liveReply({{"k1", "1"}, {"k2", "2"}}, " session=\"6\""));
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        const XmlElement expected = requestFromNothing(c);
        // The second round asks with nothing changed in between.
        for (int ask = 0; ask < 2; ++ask) {
            const std::vector<XmlElement> request = c.xmlRequestFromAttributes({3, false});
            ASSERT_EQ(request.size(), 1u);
            EXPECT_EQ(describe(request.front()), describe(expected));
            EXPECT_EQ(request.front().toDocument(), expected.toDocument());
        }
    }
}

} // namespace
