/*
 * Builds three sets of named byte strings, each entry holding what one input file would contain.
 * The content comes either from tables compiled in as Qt resources or from values made up here.
 * Made-up records and settings mostly pass through CloudRecord or QJsonDocument, so their syntax
 * is right and only their values are odd; broken or unusual syntax is written out as literal text.
 * Entries that refer to the same server do so by uuid, so a uuid has to stay the same wherever it
 * is repeated.
 */
#include "FileSeeds.h"

#include "CloudServers.h"
#include "platform/CloudRecord.h"

#include <QFile>
#include <QJsonDocument>
#include <QVariantMap>

namespace FileSeeds {
namespace {

QByteArray resource(const QString& path) {
    // The ":/" prefix sends the path to Qt's resource system, so the result does not depend on the
    // working directory: en.lproj/Localizable.strings is opened as :/en.lproj/Localizable.strings.
    QFile file(":/" + path);
    // A resource that cannot be opened gives an empty seed, not an error.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray serverRecord(const QString& uuid, const QVariantMap& fields) {
    // The second argument is the same for every record, so what tells servers apart is the uuid
    // field set next.
    CloudRecord record("Server", "8C5B2E10-0000-4000-8000-000000000001");
    record.setObject(uuid, "uuid");
    // A QVariantMap iterates in key order, so the fields are set in the same order however the
    // caller lists them. Note that setObject takes the value before the key.
    for (auto field = fields.begin(); field != fields.end(); ++field)
        record.setObject(field.value(), field.key());
    return record.toJson();
}

QByteArray json(const QVariant& value) {
    // A QJsonDocument holds only an object or an array at its top; the callers pass a map, and a
    // bare number or string would come out as no bytes at all.
    return QJsonDocument::fromVariant(value).toJson(QJsonDocument::Indented);
}

// The port is a QVariant so that a caller can store it as a number or as text: settingsFiles does
// both, with 5109 and "5109".
QVariantMap server(const QString& uuid, const QString& name, const QVariant& port) {
    return {{"uuid", uuid}, {"name", name},         {"address", "127.0.0.1"},
            {"port", port}, {"lastupdate", 1500.0}, {"ssl_bypass", false}};
}

// Without the indentation, which takes megabytes at that depth.
QByteArray compact(const QVariant& value) {
    return QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact);
}

// Lists in lists, that many levels of them, around the value.
QVariant nested(int levels, const QVariant& value) {
    // Each round wraps the result so far in a one-element list: nested(2, 5109) gives [[5109]],
    // and zero levels give the value itself, which compact cannot write on its own.
    QVariant nested = value;
    for (int level = 0; level < levels; ++level)
        nested = QVariantList{nested};
    return nested;
}

} // namespace

Seeds propertyLists() {
    // The handwritten entries each aim at one part of the syntax: every element kind including an
    // empty array and dictionary, a table in braces with both comment styles, escapes next to an
    // unquoted value, and depth. The last nests 71 arrays, the outer one and 70 repeated inside
    // it, with as many closing tags.
    return {
        {"menu-translations.plist", resource("MainMenuTranslations.plist")},
        {"english.strings", resource("en.lproj/Localizable.strings")},
        {"german.strings", resource("de.lproj/Localizable.strings")},
        {"every-kind.plist",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
         "\t<key>text</key><string>caf\xc3\xa9 &amp; "
         "more</string>\n\t<key>whole</key><integer>-42</integer>\n"
         "\t<key>real</key><real>2.5e3</real>\n\t<key>yes</key><true/>\n\t<key>no</key><false/>\n"
         "\t<key>data</key><data>T3J2aXg=</data>\n\t<key>date</key><date>2024-02-29T12:00:00Z</date>\n"
         "\t<key>list</key><array><string>a</string><array/><dict/></array>\n</dict>\n</plist>\n"},
        {"braces.strings",
         "/* a table in braces */\n{\n\t\"one\" = \"eins\";\n\t// a line comment\n\t\"two\" = "
         "\"zwei\";\n}\n"},
        {"escapes.strings",
         "\"quote \\\" and \\\\\" = \"tab\\tnew line\\n\\U00e9\\u00FC\";\n\"bare\" = word;\n"},
        {"nested.plist", "<plist><array>" + QByteArray("<array>").repeated(70) +
                             QByteArray("</array>").repeated(70) + "</array></plist>"},
    };
}

Seeds cloudRecords() {
    // A uuid of its own, different from the ones taken from CloudServers, so that records can
    // concern a server in each of these positions.
    const QString newServer = "8C5B2E10-0000-4000-8000-0000000000EE";
    // The odd values are chosen to be nearly right. "5109x" starts like a port but is no number,
    // while "17e8" is text that reads as 1700000000, the time the ordinary records carry. In the
    // nested port, the record object, its fields object and 1022 lists make 1024 containers within
    // each other; that text is put together by hand because only the port's value comes from
    // compact.
    return {
        {"new-server", serverRecord(newServer, {{"name", "Office"},
                                                {"address", "10.0.0.7"},
                                                {"port", 5109},
                                                {"lastupdate", 1700000000.0},
                                                {"ssl_bypass", false}})},
        {"known-server-changed", serverRecord(CloudServers::known, {{"name", "Renamed"},
                                                                    {"address", "::1"},
                                                                    {"port", 6109},
                                                                    {"lastupdate", 1700000000.0},
                                                                    {"ssl_bypass", true}})},
        {"known-server-deleted",
         serverRecord(CloudServers::known, {{"deleted", 1}, {"lastupdate", 1700000000.0}})},
        {"deleted-here-unmarked",
         serverRecord(CloudServers::deleted, {{"name", "Gone"}, {"lastupdate", 1.0}})},
        {"numbers-as-text",
         serverRecord(newServer,
                      {{"name", "Text"}, {"port", "5109x"}, {"lastupdate", "17e8"}, {"ssl_bypass", "yes"}})},
        {"not-a-record", "[\"Server\", {\"uuid\": 1}]"},
        // As deep as a record file may nest a field: taken whole, it would leave settings nested deeper than
        // their reader takes.
        {"nested-port", "{\"recordType\": \"Server\", \"fields\": {\"uuid\": \"" + newServer.toUtf8() +
                            "\", \"name\": \"Nested\", \"port\": " + compact(nested(1022, 5109)) + "}}"},
        {"fields-of-other-kinds", serverRecord(newServer, {{"name", QVariantList{"Listed"}},
                                                           {"address", "10.0.0.8"},
                                                           {"port", 5109.5},
                                                           {"lastupdate", -1},
                                                           {"ssl_bypass", 1},
                                                           {"deleted", "1"}})},
    };
}

Seeds settingsFiles() {
    // This uuid links the entries of the first file: the server itself, its selection and its
    // cached data all name it, and with differing uuids they would no longer describe one server.
    const QString first = "7A6E1D2C-0000-4000-8000-000000000001";
    const QString second = "7A6E1D2C-0000-4000-8000-000000000002";
    // The well-formed file comes first, with one port as a number and one as text. The odd kinds
    // then put a number, a string or a list where the first file has something else. The deepest
    // file counts the root, the cache map and 1021 lists, 1023 containers in all, so adding a
    // level anywhere changes what it tests. The damaged one stops inside a string, with its
    // brackets still open.
    return {
        {"servers",
         json(QVariantMap{
             {"uuid", "0F0F0F0F-0000-4000-8000-00000000C11E"},
             {"servers", QVariantList{server(first, "Zeta", 5109), server(second, "alpha", "5109")}},
             {"deletedServers", QStringList{"7A6E1D2C-0000-4000-8000-000000000003"}},
             {"sort order", 1},
             {"iCloud Sync", true},
             {"selected-servers", QVariantList{QVariantMap{{"uuid", first}, {"selected", true}}}},
             {"servers-cache", QVariantMap{{first, QVariantMap{{"model", "Macmini9,1"}, {"platform", 7}}}}},
             {"NSLanguages", QStringList{"de-AT", "en"}}})},
        {"odd-kinds", json(QVariantMap{{"uuid", 42},
                                       {"servers", QVariantList{"not a record",
                                                                QVariantMap{{"uuid", first}, {"port", -1}}}},
                                       {"sort order", "1"},
                                       {"servers-cache", "none"},
                                       {"NSLanguages", "pt"}})},
        // As deep as the reader takes: saved again, it must stay readable.
        {"nested-deepest",
         compact(QVariantMap{{"servers-cache", QVariantMap{{first, nested(1021, "deep")}}}})},
        {"empty", "{}"},
        {"not-a-dictionary", "[1, 2, 3]"},
        {"damaged", "{\"servers\": [{\"uuid\": \"7A6E"},
    };
}

} // namespace FileSeeds
