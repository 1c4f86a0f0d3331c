#pragma once

#include "collectors/CollectorRegistry.h"
#include "collectors/StatCollector.h"
#include "collectors/StatIngestion.h"
#include "platform/XmlEventParser.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// An element and its children in one line: name, attributes in order, then children in brackets.
inline std::string describe(const XmlElement& element) {
    std::string text = element.name().toStdString();
    for (const auto& [name, value] : element.attributes())
        text += " " + name.toStdString() + "=" + value.toStdString();
    if (!element.children().empty()) {
        text += " [";
        for (qsizetype i = 0; i < element.children().size(); ++i)
            text += (i ? "; " : "") + describe(element.children()[i]);
        text += "]";
    }
    return text;
}

inline std::string describe(const std::vector<XmlElement>& elements) {
    std::string text;
    for (const XmlElement& element : elements)
        text += describe(element);
    return text;
}

// Small collectors of the two storage types, configured like the real ones.
class RingCollector : public StatCollector {
public:
    static constexpr const char* kStatType = "ring";
    static constexpr int kSampleCount = 3;
    RingCollector() : StatCollector(kStatType, kSampleCount, kStorageType) {
        mutableConfig().addSampleIDKeys = {"sample", "id"};
        mutableConfig().addSampleMap = {{"u", 0}, {"s", 1}, {"n", 2}, {"t", -1}};
    }
};

class TestItem : public StatCollectorItem {
public:
    TestItem() : StatCollectorItem(2) {}
};

class ItemCollector : public StatCollector {
public:
    static constexpr const char* kStatType = "items";
    static constexpr int kSampleCount = 2;
    static constexpr int kStorageType = 2;
    explicit ItemCollector(const char* type = kStatType) : StatCollector(type, kSampleCount, kStorageType) {
        mutableConfig().addSampleIDKeys = {"sample", "id"};
        mutableConfig().addSampleMap = {{"d", 0}, {"u", 1}};
        mutableConfig().itemAttributeKeys = {"uuid", "n"};
        mutableConfig().itemAttributeOverideKey = "_all";
    }

protected:
    std::shared_ptr<StatCollectorItem> createItem() const override { return std::make_shared<TestItem>(); }
};

// A collector without samples or an item class, like the uptime figures.
class FlagCollector : public StatCollector {
public:
    static constexpr const char* kStatType = "flag";
    FlagCollector() : StatCollector(kStatType, 0, 1) { mutableConfig().xmlNoSamples = true; }
};

struct DelegateRecorder : StatCollectorDelegate {
    std::vector<std::string> calls;
    void collectorChildrenChanged(StatCollector* collector) override {
        calls.push_back("children:" + collector->statType().toStdString());
    }
    void collectorLoadedValueForItem(StatCollector* collector, StatCollectorItem* item) override {
        calls.push_back("loaded:" + collector->statType().toStdString() + ":" + item->key.toStdString());
    }
    void collectorReachedItemLimit(StatCollector* collector) override {
        calls.push_back("limit:" + collector->statType().toStdString());
    }
};

// A server's collectors and the reply handling around a parse, as the protocol client drives them.
class ReplyDriver : public XmlEventParser::Handler {
public:
    ReplyDriver() : ingestion([this](std::string_view type) { return collector(type); }) {}

    std::map<std::string, std::shared_ptr<StatCollector>, std::less<>> collectors;
    DelegateRecorder delegate;
    StatIngestion ingestion;
    // When set, a type without a collector gets one from these classes, as the protocol client makes them.
    const CollectorRegistry* registry = nullptr;

    // The collector of a type, cast to its class; null when the replies have not made it.
    template <typename Collector> Collector* get() {
        auto it = collectors.find(std::string_view(Collector::kStatType));
        return it == collectors.end() ? nullptr : dynamic_cast<Collector*>(it->second.get());
    }

    template <typename Collector> Collector& add() {
        auto made = std::make_shared<Collector>();
        made->session = 0;
        made->addDelegate(&delegate);
        collectors[Collector::kStatType] = made;
        return *made;
    }

    // One whole reply: flags cleared, parsed, cursor reset, items dropped and delegates told.
    bool reply(const std::string& xml) {
        for (auto& [type, c] : collectors)
            c->prepareForReply();
        const bool parsed = XmlEventParser::parse(QByteArrayView(xml.data(), qsizetype(xml.size())), *this);
        ingestion.reset();
        for (auto& [type, c] : collectors)
            c->finishReply();
        return parsed;
    }

    void startElement(std::string_view name, const XmlAttributes& attributes) override {
        if (name != "ovk")
            ingestion.startElement(name, attributes);
    }
    void endElement(std::string_view name) override { ingestion.endElement(name); }

private:
    StatCollector* collector(std::string_view type) {
        auto it = collectors.find(type);
        if (it != collectors.end())
            return it->second.get();
        const CollectorClass* made =
            registry ? registry->classForStatType(QString::fromUtf8(type.data(), qsizetype(type.size())))
                     : nullptr;
        if (!made)
            return nullptr;
        auto c = made->create();
        c->session = 0;
        c->addDelegate(&delegate);
        return (collectors[std::string(type)] = c).get();
    }
};
