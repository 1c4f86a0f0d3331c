/*
 * Feeds a Server with statistics written as XML text, with no agent at the other end. The text is
 * wrapped into a reply and parsed, and each statistic goes to the collector of its type, which is
 * made on first use. The server is then told that data came in and that the update is complete, in
 * the order prepare, parse, finish, fetchedData, dataUpdateComplete. connectAs() plays the steps
 * of a connection around a first such reply.
 */
#include "ServerFixture.h"

#include "TestSupport.h"
#include "collectors/CollectorRegistry.h"
#include "collectors/StatIngestion.h"
#include "platform/XmlEventParser.h"

namespace {

class ReplyParser : public XmlEventParser::Handler {
public:
    explicit ReplyParser(Server& server)
        : m_server(server)
        , m_ingestion([this](std::string_view type) { return collector(type); }) {}

    void startElement(std::string_view name, const XmlAttributes& attributes) override {
        // The wrapping element is no statistic, so its start is held back.
        if (name != "ovk")
            m_ingestion.startElement(name, attributes);
    }
    void endElement(std::string_view name) override { m_ingestion.endElement(name); }

private:
    StatCollector* collector(std::string_view type) {
        const QString key = QString::fromUtf8(type.data(), qsizetype(type.size()));
        const auto& collectors = m_server.statCollectors();
        if (const auto found = collectors.find(key); found != collectors.end())
            return found->second.get();
        const CollectorClass* made = CollectorRegistry::standard().classForStatType(key);
        if (!made)
            return nullptr;
        // The caller gets a plain pointer, which stays valid only while the server holds the
        // collector. The server is made its delegate before it is registered.
        std::shared_ptr<StatCollector> collector = made->create();
        collector->addDelegate(&m_server);
        m_server.setStatCollector(key, collector);
        return collector.get();
    }

    Server& m_server;
    StatIngestion m_ingestion;
};

} // namespace

ServerFixture::ServerFixture() : defaults(TestSupport::freshFolder("panels-server") + "/defaults.json") {
    // Registered before the server is made, so the display modes are already in place for whatever
    // it reads.
    defaults.registerDefaults(
        {{"Display-Modes", displayModes(1)}, {"Display-Modes-Default", displayModes(1)}});
    server = makeServer(manualSettings());
}

QVariantMap ServerFixture::manualSettings(const QString& name) {
    // The identifier is built from the name, so servers with different names stay distinct.
    return {{"uuid", "server-" + name},
            {"name", name},
            {"address", "127.0.0.1"},
            {"port", 5109},
            {"lastupdate", 1.0}};
}

QVariantMap ServerFixture::displayModes(int cpu) {
    return {{"cpu", cpu},   {"memory", 1},   {"load", 1},    {"uptime", 1},
            {"network", 2}, {"activity", 1}, {"sensors", 1}, {"disks", 1}};
}

std::unique_ptr<Server> ServerFixture::makeServer(const QVariantMap& settings) {
    return std::make_unique<Server>(settings, &manager, &interface);
}

void ServerFixture::reply(const std::string& statistics) {
    fileReply(statistics);
    server->dataUpdateComplete();
    // The flags are cleared last: dataUpdateComplete() still finds what this reply changed, and
    // the next reply starts with none set.
    for (auto& [type, collector] : server->statCollectors())
        collector->clearUpdatedFlags();
}

// Stops short of dataUpdateComplete() and leaves the updated flags set, so a test can look at the
// state in between. The ASSERT leaves only this function; reply() would carry on after a failed
// parse.
void ServerFixture::fileReply(const std::string& statistics) {
    for (auto& [type, collector] : server->statCollectors())
        collector->prepareForReply();
    ReplyParser parser(*server);
    const std::string document = "<ovk type=\"104\">" + statistics + "</ovk>";
    ASSERT_TRUE(XmlEventParser::parse(QByteArrayView(document.data(), qsizetype(document.size())), parser));
    for (auto& [type, collector] : server->statCollectors())
        collector->finishReply();
    server->fetchedData();
}

std::string ServerFixture::cpuSample(int identifier, double user, double system, double nice) {
    // The statistic and its one sample share the identifier: for 1000, 20, 8 and 3 the sample
    // reads id="1000" u="20.000000" s="8.000000" n="3.000000".
    const std::string id = std::to_string(identifier);
    return "<stat type=\"cpu\" interval=\"0\" id=\"" + id + "\" samples=\"1\"><s id=\"" + id + "\" u=\"" +
           std::to_string(user) + "\" s=\"" + std::to_string(system) + "\" n=\"" + std::to_string(nice) +
           "\"/></stat>";
}

void ServerFixture::connectAs(qint64 platform, const std::string& firstReply) {
    server->platform = platform;
    // The first reply is filed before connected() runs, so the collectors and their first values
    // exist by then. Each status is set ahead of the call that belongs to it, and the last update
    // is completed once more under the final status.
    server->connectionStatus = 7;
    reply(firstReply);
    server->connectionStatus = 9;
    server->connected();
    server->connectionStatus = 10;
    server->gotFirstDataSet();
    server->dataUpdateComplete();
}
