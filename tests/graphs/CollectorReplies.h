#pragma once

#include "collectors/StatCollector.h"
#include "collectors/StatIngestion.h"
#include "platform/XmlEventParser.h"

#include <string>

// Files one reply's statistics elements into a collector, as the protocol client does.
inline bool feedReply(StatCollector& collector, const std::string& xml) {
    struct Handler : XmlEventParser::Handler {
        explicit Handler(StatCollector& c) : ingestion([&c](std::string_view) { return &c; }) {}
        StatIngestion ingestion;
        void startElement(std::string_view name, const XmlAttributes& attributes) override {
            if (name != "ovk")
                ingestion.startElement(name, attributes);
        }
        void endElement(std::string_view name) override { ingestion.endElement(name); }
    } handler(collector);
    collector.prepareForReply();
    const bool parsed = XmlEventParser::parse(QByteArrayView(xml.data(), qsizetype(xml.size())), handler);
    collector.finishReply();
    return parsed;
}

// A CPU history reply of `count` samples of one storage mode ending at identifier `last`, one sample
// every `seconds` from `firstTime`; user, system and nice percent come from the function.
template <typename Shares>
std::string cpuHistory(qint64 mode, qint64 last, int count, double firstTime, double seconds, Shares shares) {
    std::string xml = "<ovk><stat type=\"cpu\" interval=\"" + std::to_string(mode) + "\" id=\"" +
                      std::to_string(last) + "\" samples=\"" + std::to_string(count) + "\">";
    for (int i = 0; i < count; ++i) {
        const qint64 id = last - count + 1 + i;
        const auto [user, system, nice] = shares(id);
        xml += "<s id=\"" + std::to_string(id) + "\" time=\"" + std::to_string(firstTime + i * seconds) +
               "\" u=\"" + std::to_string(user) + "\" s=\"" + std::to_string(system) + "\" n=\"" +
               std::to_string(nice) + "\"/>";
    }
    return xml + "</stat></ovk>";
}
