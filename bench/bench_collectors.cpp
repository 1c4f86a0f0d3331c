// A reply that lists very many items (a process list, as a busy server or a hostile agent sends it) against
// expat alone over the same bytes: finding each item by its key must not grow with the number of items.
#include "RatioReporter.h"
#include "collectors/ProcessStatCollector.h"
#include "collectors/StatIngestion.h"
#include "platform/XmlEventParser.h"

#include <cstdio>
#include <string>

namespace {

constexpr int kProcesses = 20000;

std::string processReply() {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ovk type=\"104\">"
                      "<stat type=\"processes\" interval=\"0\" session=\"1\">";
    for (int pid = 1; pid <= kProcesses; ++pid)
        xml += "<item key=\"" + std::to_string(pid) + "\" name=\"process " + std::to_string(pid) +
               "\" c=\"0.5\" m=\"20000000\" t=\"1700000000\" r=\"10\" w=\"20\"/>";
    xml += "</stat></ovk>";
    return xml;
}

const std::string& reply() {
    static const std::string xml = processReply();
    return xml;
}

struct Server : XmlEventParser::Handler {
    ProcessStatCollector processes;
    StatIngestion ingestion{[this](std::string_view) -> StatCollector* { return &processes; }};

    void startElement(std::string_view name, const XmlAttributes& attributes) override {
        if (name != "ovk")
            ingestion.startElement(name, attributes);
    }
    void endElement(std::string_view name) override { ingestion.endElement(name); }
};

struct EmptyHandler : XmlEventParser::Handler {
    void startElement(std::string_view, const XmlAttributes&) override {}
};

void BareParse(benchmark::State& state) {
    EmptyHandler handler;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            XmlEventParser::parse(QByteArrayView(reply().data(), qsizetype(reply().size())), handler));
}
BENCHMARK(BareParse);

// Every process is known already: each element is a lookup by key.
void ManyItems(benchmark::State& state) {
    Server server;
    server.processes.session = 1;
    XmlEventParser::parse(QByteArrayView(reply().data(), qsizetype(reply().size())), server);
    for (auto _ : state) {
        server.processes.prepareForReply();
        XmlEventParser::parse(QByteArrayView(reply().data(), qsizetype(reply().size())), server);
        server.ingestion.reset();
        server.processes.finishReply();
    }
}
BENCHMARK(ManyItems);

void report(const RatioReporter& reporter) {
    std::printf("reply: %zu bytes, %d items\n", reply().size(), kProcesses);
    reporter.printRatio("many items against bare parse", "ManyItems", "BareParse", "at most 4.00");
}

} // namespace

ORVIX_BENCHMARK_MAIN_WITH(report)
