// Ingestion of a realistic reply against expat alone over the same bytes: the part that every reply of
// every connected server pays. And a reply that lists very many items (a process list, as a busy server or
// a hostile agent sends it): finding each item by its key must not grow with the number of items. And the
// next fetch request of collectors that hold very many items, each at a different newest sample.
#include "RatioReporter.h"
#include "collectors/CollectorRegistry.h"
#include "collectors/ProcessStatCollector.h"
#include "collectors/StatCollector.h"
#include "collectors/StatIngestion.h"
#include "platform/ReusedBuffer.h"
#include "platform/XmlEventParser.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Short and long attribute names share a slot: "u" and "user" both fill slot 0. The generated
// reply uses the short ones.
class CpuLike : public StatCollector {
public:
    CpuLike() : StatCollector("cpu", 3, 1) {
        mutableConfig().addSampleIDKeys = {"sample", "id"};
        mutableConfig().addSampleMap = {{"u", 0},    {"s", 1},      {"n", 2},
                                        {"user", 0}, {"system", 1}, {"nice", 2}};
    }
};

class MemoryLike : public StatCollector {
public:
    MemoryLike() : StatCollector("memory", 19, 1) {
        // There are 35 names for 19 slots, so they wrap around: "to" is slot 0 and so is "wired",
        // the twentieth. The attributes that the reply sends all stand among the first 13 names,
        // so no two of them write to the same slot.
        static const char* const names[] = {
            "to",       "f",          "pi",       "po",        "pif",      "pof",      "su",
            "st",       "w",          "a",        "i",         "c",        "pressure", "filecache",
            "app",      "total",      "free",     "pageins",   "pageouts", "wired",    "active",
            "inactive", "compressed", "swapused", "swaptotal", "cached",   "buffers",  "shared",
            "slab",     "avail",      "used",     "kernel",    "zfs",      "arc",      "other"};
        mutableConfig().addSampleIDKeys = {"sample", "id"};
        int slot = 0;
        for (const char* name : names)
            mutableConfig().addSampleMap[name] = slot++ % 19;
    }
};

// The 4 matches slots 0 to 3 that NetworkLike maps; change both together.
class InterfaceLike : public StatCollectorItem {
public:
    InterfaceLike() : StatCollectorItem(4) {}
};

class NetworkLike : public StatCollector {
public:
    NetworkLike() : StatCollector("network", 4, 2) {
        mutableConfig().addSampleIDKeys = {"sample", "id"};
        mutableConfig().addSampleMap = {{"d", 0}, {"u", 1}, {"dp", 2}, {"up", 3}};
        // Items are told apart by "uuid" alone, so en0 in the live part and en0 in the history
        // part of the reply are one item.
        mutableConfig().itemAttributeKeys = {"uuid"};
        mutableConfig().itemAttributeOverideKey = "_all";
    }

protected:
    std::shared_ptr<StatCollectorItem> createItem() const override {
        return std::make_shared<InterfaceLike>();
    }
};

class SensorLike : public StatCollectorItem {
public:
    SensorLike() : StatCollectorItem(2) {}
};

class SensorsLike : public StatCollector {
public:
    SensorsLike() : StatCollector("sensors", 2, 2) {
        mutableConfig().addSampleIDKeys = {"sample", "id"};
        mutableConfig().addSampleMap = {{"v", 0}, {"value", 0}, {"p", 1}};
        // Two attributes are named as keys here, and the reply gives both for each sensor.
        mutableConfig().itemAttributeKeys = {"uuid", "n"};
    }

protected:
    std::shared_ptr<StatCollectorItem> createItem() const override { return std::make_shared<SensorLike>(); }
};

// A steady reply with live samples and a history catch-up: a few hundred "s" elements in all.
std::string realisticReply() {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ovk type=\"104\">";
    // std::to_string writes a double with six decimals, so 1.7e9 + 6 becomes "1700000006.000000".
    // Values made this way are longer than the literal ones and add to the bytes that both sides
    // of the comparison must parse.
    auto number = [](double v) { return std::to_string(v); };
    xml += "<stat type=\"cpu\" interval=\"0\" id=\"5000\" session=\"1\" samples=\"2\">";
    for (int i = 0; i < 2; ++i)
        xml += "<s id=\"" + std::to_string(4999 + i) + "\" time=\"" + number(1.7e9 + i) +
               "\" u=\"12.5\" s=\"4.25\" n=\"0.5\"/>";
    // In each history block the sample ids end at the id of its "stat" element: here 681 + 119 =
    // 800. Times step by 6 seconds at interval 1 and by 144 at interval 2; keep ids and times
    // rising together when changing the counts.
    xml += "</stat><stat type=\"cpu\" interval=\"1\" id=\"800\" session=\"1\" samples=\"120\">";
    for (int i = 0; i < 120; ++i)
        xml += "<s id=\"" + std::to_string(681 + i) + "\" time=\"" + number(1.7e9 + 6 * i) + "\" u=\"" +
               number(10 + i % 7) + "\" s=\"3.5\" n=\"0.25\"/>";
    xml += "</stat><stat type=\"memory\" interval=\"0\" id=\"5000\" session=\"1\" samples=\"1\">"
           "<s id=\"5000\" time=\"1700000000\" to=\"17179869184\" f=\"2147483648\" w=\"3221225472\" "
           "a=\"6442450944\" "
           "i=\"4294967296\" c=\"1073741824\" pressure=\"21\" su=\"0\" st=\"2147483648\" pi=\"120\" "
           "po=\"3\"/></stat>";
    xml += "<stat type=\"memory\" interval=\"2\" id=\"300\" session=\"1\" samples=\"100\">";
    for (int i = 0; i < 100; ++i)
        xml += "<s id=\"" + std::to_string(201 + i) + "\" time=\"" + number(1.7e9 + 144 * i) +
               "\" to=\"17179869184\" f=\"" + number(2e9 + i * 1e6) +
               "\" w=\"3221225472\" a=\"6442450944\" i=\"4294967296\" c=\"1073741824\" pressure=\"" +
               number(20 + i % 5) + "\"/>";
    xml += "</stat><stat type=\"network\" interval=\"0\" id=\"5000\" session=\"1\">";
    for (const char* name : {"en0", "en1", "lo0", "bridge0"})
        xml += std::string("<item uuid=\"") + name + "\" name=\"" + name +
               "\" samples=\"1\"><s id=\"5000\" time=\"1700000000\" d=\"123456\" u=\"7890\"/></item>";
    // The history covers two of the four interfaces, with 40 samples each, from id 761 to 800.
    xml += "</stat><stat type=\"network\" interval=\"1\" id=\"800\" session=\"1\">";
    for (const char* name : {"en0", "en1"}) {
        xml += std::string("<item uuid=\"") + name + "\" samples=\"40\">";
        for (int i = 0; i < 40; ++i)
            xml += "<s id=\"" + std::to_string(761 + i) + "\" time=\"" + number(1.7e9 + 6 * i) + "\" d=\"" +
                   number(1000 * i) + "\" u=\"" + number(300 * i) + "\"/>";
        xml += "</item>";
    }
    xml += "</stat><stat type=\"sensors\" interval=\"0\" id=\"5000\" session=\"1\">";
    for (int i = 0; i < 12; ++i)
        xml += "<item uuid=\"TC" + std::to_string(i) + "\" n=\"CPU Core " + std::to_string(i) +
               "\" t=\"1\" samples=\"1\"><s id=\"5000\" v=\"" + number(40 + i) + "\" p=\"" + number(40 + i) +
               "\"/></item>";
    xml += "</stat></ovk>";
    return xml;
}

constexpr int kProcesses = 20000;

// Unlike the other replies, these items carry their values as attributes of their own and hold no
// "s" elements, so the work lies in finding items and not in filing samples. The keys run from 1
// to 20000 without duplicates.
std::string processReply() {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ovk type=\"104\">"
                      "<stat type=\"processes\" interval=\"0\" session=\"1\">";
    for (int pid = 1; pid <= kProcesses; ++pid)
        xml += "<item key=\"" + std::to_string(pid) + "\" name=\"process " + std::to_string(pid) +
               "\" c=\"0.5\" m=\"20000000\" t=\"1700000000\" r=\"10\" w=\"20\"/>";
    xml += "</stat></ovk>";
    return xml;
}

struct Server : XmlEventParser::Handler {
    // The transparent comparison lets the lookup below take a string_view without building a
    // std::string for each "stat" element.
    std::map<std::string, std::shared_ptr<StatCollector>, std::less<>> collectors;
    // The lambda holds this Server's address, so a Server must stay where it was built. A type
    // without a collector gives a null pointer.
    StatIngestion ingestion{[this](std::string_view type) -> StatCollector* {
        auto it = collectors.find(type);
        return it == collectors.end() ? nullptr : it->second.get();
    }};

    Server() {
        collectors["cpu"] = std::make_shared<CpuLike>();
        collectors["memory"] = std::make_shared<MemoryLike>();
        collectors["network"] = std::make_shared<NetworkLike>();
        collectors["sensors"] = std::make_shared<SensorsLike>();
        collectors["processes"] = std::make_shared<ProcessStatCollector>();
        // The generated replies all say session 1, so the collectors are set to it before the
        // first one arrives.
        for (auto& [type, c] : collectors)
            c->session = 1;
    }
    void startElement(std::string_view name, const XmlAttributes& attributes) override {
        if (name != "ovk")
            ingestion.startElement(name, attributes);
    }
    void endElement(std::string_view name) override { ingestion.endElement(name); }

    // As a connection files a reply: with its one parser, reset between replies.
    void reply(const std::string& xml) {
        // All five collectors are prepared and finished, even those that the reply does not
        // mention, so these calls are part of the measured ingestion. The ingestion is reset after
        // the parse and before the collectors finish.
        for (auto& [type, c] : collectors)
            c->prepareForReply();
        parser.parseDocument(QByteArrayView(xml.data(), qsizetype(xml.size())), *this);
        ingestion.reset();
        for (auto& [type, c] : collectors)
            c->finishReply();
    }
    // Lets the same reply be filed again as new samples.
    void clear() {
        for (auto& [type, c] : collectors)
            c->clearAllStorages();
    }

    XmlEventParser parser;
};

// Ignores every element, which leaves the parser's own work, including the handing over of
// attributes, as the baseline.
struct EmptyHandler : XmlEventParser::Handler {
    void startElement(std::string_view, const XmlAttributes&) override {}
};

const std::string& reply() {
    // Built at the first call and kept until the program ends, so that every benchmark reads the
    // same bytes and later calls cost next to nothing.
    static const std::string xml = realisticReply();
    return xml;
}

const std::string& manyItemsReply() {
    static const std::string xml = processReply();
    return xml;
}

void bareParse(benchmark::State& state, const std::string& xml) {
    EmptyHandler handler;
    // One parser serves all passes, as in Server, so neither side pays for a new parser with each
    // reply.
    XmlEventParser parser;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            parser.parseDocument(QByteArrayView(xml.data(), qsizetype(xml.size())), handler));
}

void BareParse(benchmark::State& state) {
    bareParse(state, reply());
}
// Registers the function under its own name. The report looks results up by that name, so renaming
// a benchmark without changing the report makes its figures 0.
BENCHMARK(BareParse);

void BareParseManyItems(benchmark::State& state) {
    bareParse(state, manyItemsReply());
}
BENCHMARK(BareParseManyItems);

void Ingestion(benchmark::State& state) {
    Server server;
    for (auto _ : state) {
        server.reply(reply());
        // Emptying the storages is left out of the time, but without it the second pass would
        // bring samples that are already held. Pausing has a cost of its own, which
        // IngestionAgainstBareParse avoids by reading the clock itself.
        state.PauseTiming();
        server.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(Ingestion);

// CPU time of this thread, to which other work on a loaded machine adds nothing.
double threadSeconds() {
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

// The bare parse and the ingestion of the reply alternately, each on this thread's clock, so that both meet
// the same load; the ratio is the median over rounds of a few replies each.
void IngestionAgainstBareParse(benchmark::State& state) {
    constexpr int repliesPerRound = 10;
    Server server;
    EmptyHandler empty;
    XmlEventParser bare;
    const QByteArrayView bytes(reply().data(), qsizetype(reply().size()));
    std::vector<double> ratios;
    for (auto _ : state) {
        // The sums start afresh in each round, so a disturbed round spoils only its own ratio.
        double bareSeconds = 0;
        double ingestionSeconds = 0;
        for (int i = 0; i < repliesPerRound; ++i) {
            const double start = threadSeconds();
            bare.parseDocument(bytes, empty);
            // This one reading ends the bare parse and starts the ingestion. The clearing comes
            // after the last reading and before the next start, so it counts for neither side.
            const double parsed = threadSeconds();
            server.reply(reply());
            ingestionSeconds += threadSeconds() - parsed;
            bareSeconds += parsed - start;
            server.clear();
        }
        // For example, 1.0 ms for ten bare parses and 1.15 ms for ten ingestions give 1.15.
        ratios.push_back(ingestionSeconds / bareSeconds);
    }
    // With 7 ratios this is the fourth smallest; with 8 it is the fifth, the upper of the two in
    // the middle. The loop runs at least once, so there is a ratio to point at.
    const auto middle = ratios.begin() + std::ptrdiff_t(ratios.size() / 2);
    // Puts the right value at the middle position without sorting the rest, which nothing reads
    // afterwards.
    std::nth_element(ratios.begin(), middle, ratios.end());
    state.counters["ratio"] = *middle;
    state.counters["rounds"] = double(ratios.size());
}
BENCHMARK(IngestionAgainstBareParse);

// Every process is known already: each element is a lookup by key.
void ManyItems(benchmark::State& state) {
    Server server;
    // Creates the 20000 items before the timing starts. The storages are not cleared between
    // passes, as that belongs to the benchmarks that file new samples.
    server.reply(manyItemsReply());
    for (auto _ : state)
        server.reply(manyItemsReply());
}
BENCHMARK(ManyItems);

constexpr int kRequestItems = 10000;
// The registry's answer for each name is used at once, so these must be types that it knows.
const char* const kItemCollectors[] = {"network", "disks", "diskactivity", "sensors"};

// Every item of the collector holds one live sample: the same one, as when an agent reports them all at
// once, or each a different one, so that no two items share a group of the request. Rekeyed, the items of
// each round have keys of their own and a shared sample, as from an agent whose items come and go.
std::string itemsReply(const char* type, bool distinct, int round = 0, bool rekeyed = false) {
    // In round 2, item 17 of "network" has the key "network-17", or "network-2-17" when rekeyed.
    // Its sample id is 219000002 when shared and 219000019 when distinct. Each item sends both "d"
    // and "v", so that one shape of reply serves all four types.
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ovk type=\"104\">"
                      "<stat type=\"" +
                      std::string(type) + "\" interval=\"0\" session=\"1\">";
    for (int i = 0; i < kRequestItems; ++i)
        xml += "<item uuid=\"" + std::string(type) + "-" + (rekeyed ? std::to_string(round) + "-" : "") +
               std::to_string(i) + "\" n=\"item\" samples=\"1\">" + "<s id=\"" +
               std::to_string(219000000 + round + (distinct ? i : 0)) +
               "\" time=\"1700000000\" d=\"1\" v=\"2\"/></item>";
    xml += "</stat></ovk>";
    return xml;
}

// The "103" document that asks each item collector for what it lacks, as the fetch scheduler builds it:
// again with nothing changed, or after a reply that brought every item a new sample.
void fetchRequest(benchmark::State& state, bool distinct, bool renewed = false, bool rekeyed = false) {
    // The map is walked in the order of its keys, so the request lists diskactivity, disks,
    // network and sensors, whatever the order of kItemCollectors.
    std::map<std::string, std::shared_ptr<StatCollector>, std::less<>> collectors;
    StatIngestion ingestion([&](std::string_view type) -> StatCollector* {
        auto it = collectors.find(type);
        return it == collectors.end() ? nullptr : it->second.get();
    });
    // Passes every element on, the root included, where Server holds back the root's start.
    struct Filer : XmlEventParser::Handler {
        StatIngestion& ingestion;
        explicit Filer(StatIngestion& i) : ingestion(i) {}
        void startElement(std::string_view name, const XmlAttributes& attributes) override {
            ingestion.startElement(name, attributes);
        }
        void endElement(std::string_view name) override { ingestion.endElement(name); }
    } filer(ingestion);
    for (const char* type : kItemCollectors) {
        collectors[type] =
            CollectorRegistry::standard().classForStatType(QString::fromLatin1(type))->create();
        // This first filling is round 0 with plain keys, and happens before any timing.
        const std::string xml = itemsReply(type, distinct);
        XmlEventParser::parse(QByteArrayView(xml.data(), qsizetype(xml.size())), filer);
        // One ingestion files the documents of all four collectors, so it is reset after each.
        ingestion.reset();
    }
    size_t bytes = 0;
    int round = 0;
    // Lives outside the loop, so the same buffer can serve every pass.
    QByteArray children;
    for (auto _ : state) {
        if (renewed) {
            state.PauseTiming();
            // Counting up before filing makes the first renewed reply round 1, whose sample ids
            // differ from those of the first filling.
            ++round;
            for (const char* type : kItemCollectors) {
                // Building and parsing 40000 items belongs to the agent's reply and not to the
                // request, so it happens while the clock stands still.
                const std::string xml = itemsReply(type, distinct, round, rekeyed);
                XmlEventParser::parse(QByteArrayView(xml.data(), qsizetype(xml.size())), filer);
                ingestion.reset();
            }
            state.ResumeTiming();
        }
        // As a fetch builds it: each collector writes its elements after the last one's.
        ReusedBuffer::clear(children, qsizetype(bytes));
        for (auto& [type, collector] : collectors)
            collector->writeRequest(children, {3, false});
        // Wrapping the children and writing out the document are timed too, since a fetch needs
        // the finished bytes.
        XmlElement root("ovk");
        root.addAttribute("type", "103");
        root.setWrittenChildren(children);
        const QByteArray document = root.toDocument();
        bytes = size_t(document.size());
        benchmark::DoNotOptimize(document.data());
    }
    // The size of the last document alone, not a sum over the passes.
    state.counters["bytes"] = double(bytes);
}

void FetchRequest(benchmark::State& state) {
    // All items share one sample and nothing is filed between passes, so this is the request with
    // the least to tell apart.
    fetchRequest(state, false);
}
BENCHMARK(FetchRequest);

void FetchRequestApart(benchmark::State& state) {
    // The ids run from 219000000 to 219009999 within each collector, again with nothing filed
    // between passes.
    fetchRequest(state, true);
}
BENCHMARK(FetchRequestApart);

void FetchRequestApartRenewed(benchmark::State& state) {
    // Every item moves on by one id before each pass: item 5 goes from 219000005 to 219000006.
    // Whatever a collector could keep from its last request has to follow that change.
    fetchRequest(state, true, true);
}
BENCHMARK(FetchRequestApartRenewed);

void FetchRequestRekeyed(benchmark::State& state) {
    // Here the keys change in each round while the items of a round share one sample id, so the
    // cost of new items shows apart from that of differing samples.
    fetchRequest(state, false, true, true);
}
BENCHMARK(FetchRequestRekeyed);

void report(const RatioReporter& reporter) {
    size_t samples = 0;
    // The space after "<s" keeps "<stat" from being counted. The reply comes to 2 + 120 + 1 + 100
    // + 4 + 80 + 12 = 319 samples.
    for (size_t at = reply().find("<s "); at != std::string::npos; at = reply().find("<s ", at + 1))
        ++samples;
    std::printf("reply: %zu bytes, %zu samples\n", reply().size(), samples);
    std::printf("ingestion %.1f us, bare parse %.1f us a reply\n", reporter.nanoseconds("Ingestion") / 1000,
                reporter.nanoseconds("BareParse") / 1000);
    // Takes the counter and not the time of that benchmark, whose own time covers both sides and
    // the clearing together.
    std::printf("ingestion against bare parse, median of alternated rounds: %.2f (goal: at most 1.20)\n",
                reporter.counter("IngestionAgainstBareParse", "ratio"));
    std::printf("many items: %zu bytes, %d items\n", manyItemsReply().size(), kProcesses);
    reporter.printRatio("many items against bare parse", "ManyItems", "BareParseManyItems", "at most 4.00");
    // Nanoseconds divided by 1e6 give milliseconds, for one request that covers all four
    // collectors, 40000 items in all.
    std::printf("fetch request of %zu collectors with %d items each: %.2f ms (goal: below 10 ms)\n",
                std::size(kItemCollectors), kRequestItems, reporter.nanoseconds("FetchRequest") / 1e6);
    std::printf("the same, every item at a newest sample of its own: %.2f ms (goal: below 10 ms)\n",
                reporter.nanoseconds("FetchRequestApart") / 1e6);
    std::printf("the same, after a reply that brought every item a new sample: %.2f ms\n",
                reporter.nanoseconds("FetchRequestApartRenewed") / 1e6);
    std::printf("the same, after a reply whose items all came with new keys and one sample: %.2f ms\n",
                reporter.nanoseconds("FetchRequestRekeyed") / 1e6);
}

} // namespace

// Defines main, so it has to stand outside the unnamed namespace; report can still be named here,
// in the same file.
ORVIX_BENCHMARK_MAIN_WITH(report)
