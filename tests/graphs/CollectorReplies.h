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

// A history reply of `count` samples of one statistic and storage mode ending at identifier `last`, one
// sample every `seconds` from `firstTime`; the function gives each sample's value attributes.
template <typename Attributes>
std::string history(const std::string& type, qint64 mode, qint64 last, int count, double firstTime,
                    double seconds, Attributes attributes) {
    std::string xml = "<ovk><stat type=\"" + type + "\" interval=\"" + std::to_string(mode) + "\" id=\"" +
                      std::to_string(last) + "\" samples=\"" + std::to_string(count) + "\">";
    for (int i = 0; i < count; ++i) {
        const qint64 id = last - count + 1 + i;
        xml += "<s id=\"" + std::to_string(id) + "\" time=\"" + std::to_string(firstTime + i * seconds) +
               "\" " + attributes(id) + "/>";
    }
    return xml + "</stat></ovk>";
}

// A CPU history reply; user, system and nice percent come from the function.
template <typename Shares>
std::string cpuHistory(qint64 mode, qint64 last, int count, double firstTime, double seconds, Shares shares) {
    return history("cpu", mode, last, count, firstTime, seconds, [&](qint64 id) {
        const auto [user, system, nice] = shares(id);
        return "u=\"" + std::to_string(user) + "\" s=\"" + std::to_string(system) + "\" n=\"" +
               std::to_string(nice) + "\"";
    });
}
