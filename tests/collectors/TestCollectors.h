#pragma once

#include "collectors/StatCollector.h"
#include "collectors/StatIngestion.h"
#include "platform/XmlEventParser.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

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
    ItemCollector() : StatCollector(kStatType, kSampleCount, kStorageType) {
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
};

// A server's collectors and the reply handling around a parse, as the protocol client drives them.
class ReplyDriver : public XmlEventParser::Handler {
public:
    ReplyDriver() : ingestion([this](std::string_view type) { return collector(type); }) {}

    std::map<std::string, std::shared_ptr<StatCollector>, std::less<>> collectors;
    DelegateRecorder delegate;
    StatIngestion ingestion;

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
        return it == collectors.end() ? nullptr : it->second.get();
    }
};
