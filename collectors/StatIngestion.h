#pragma once

#include "collectors/StatCollector.h"
#include "platform/XmlAttributes.h"

#include <functional>
#include <memory>
#include <string_view>

// Files the statistics elements of one reply ("stat", "item", "a", "s") into the collectors, keeping
// the cursor of which collector, item and slot each element belongs to.
class StatIngestion {
public:
    // Finds or makes the collector of a statistic type; null when no collector class has that type.
    using CollectorLookup = std::function<StatCollector*(std::string_view statType)>;

    explicit StatIngestion(CollectorLookup lookup);

    // The server's protocol version, given to every collector and item that a reply touches.
    void setProtocolVersion(qint64 version) { m_protocolVersion = version; }

    void startElement(std::string_view name, const XmlAttributes& attributes);
    void endElement(std::string_view name);
    // Forgets the cursor; done after every reply.
    void reset();

private:
    void startStat(const XmlAttributes& attributes);
    void startItem(const XmlAttributes& attributes);
    void startAttribute(const XmlAttributes& attributes);
    void startSample(const XmlAttributes& attributes);

    CollectorLookup m_lookup;
    qint64 m_protocolVersion = 0;

    StatCollector* m_collector = nullptr;
    // Held so that an item the collector drops in the meantime stays valid while it is current.
    std::shared_ptr<StatCollectorItem> m_item;
    StatCollectorItem* m_attribute = nullptr;
    qint64 m_mode = 0;
    qint64 m_samples = 0;
    qint64 m_sampleIndex = 0;
    qint64 m_items = 0;
};
