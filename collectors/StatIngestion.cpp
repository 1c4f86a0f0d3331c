/*
 * Turns the nested elements of a reply into calls on collectors and items, using a cursor that
 * each opening element moves. A "stat" picks the collector and mode, an "item" the item, an "a" an
 * object of that item, and each "s" goes to the innermost of these that is set. Counts come before
 * samples: the "samples" attribute shifts the ring first, and the samples then fill the freed
 * slots from oldest to newest. Elements must therefore arrive in document order, and without a
 * collector everything up to the next "stat" is ignored.
 */
#include "collectors/StatIngestion.h"

#include "platform/LenientNumbers.h"

StatIngestion::StatIngestion(CollectorLookup lookup) : m_lookup(std::move(lookup)) {}

void StatIngestion::reset() {
    m_collector = nullptr;
    m_item.reset();
    m_attribute = nullptr;
    m_mode = 0;
    m_samples = 0;
    m_sampleIndex = 0;
    m_items = 0;
}

void StatIngestion::startElement(std::string_view name, const XmlAttributes& attributes) {
    if (name == "stat")
        startStat(attributes);
    else if (name == "s")
        startSample(attributes);
    else if (name == "item")
        startItem(attributes);
    else if (name == "a")
        startAttribute(attributes);
}

void StatIngestion::endElement(std::string_view name) {
    if (name == "item" && m_item)
        m_item->xmlRemoveInvalidAttributes();
}

void StatIngestion::startStat(const XmlAttributes& attributes) {
    // The old cursor is dropped before the checks, so a rejected element cannot leave its samples
    // to the previous collector.
    reset();
    const qint64 mode = attributes.integer("interval");
    auto type = attributes.value("type");
    // A mode outside the eight rings would index past them: the element and all inside it are ignored.
    if (!StorageModes::isValid(mode) || !type)
        return;
    m_collector = m_lookup(*type);
    if (!m_collector)
        return;
    StatCollector& collector = *m_collector;
    collector.protocolVersion = m_protocolVersion;
    m_mode = mode;

    // Items are marked missing only if markedAsMissing is not yet set, so a second live element
    // does not undo what the first one found. The history modes do not touch the marks.
    if (mode == 0 && !collector.markedAsMissing) {
        collector.xmlMarkItemsAsMissing();
        collector.markedAsMissing = true;
    }
    collector.loadingHistory = attributes.contains("loading");
    // A partial reply lists only some items, so this has to follow the marking above, or the
    // unlisted ones would count as gone.
    if (attributes.contains("partial"))
        collector.xmlMarkItemsAsExisting();
    collector.setIDForInterval(attributes.number("id"), mode);
    const double session = attributes.number("session");
    // Compared as numbers before the conversion; a different session replaces the stored one and
    // raises newSession for the collector's users.
    if (double(collector.session) != session) {
        collector.session = LenientNumbers::wholeNumber(session);
        collector.newSession = true;
    }
    collector.xmlProcessStatNode(attributes, mode);
    if (collector.config().xmlNoSamples) {
        collector.setUpdatedForInterval(true, mode);
        return;
    }
    const qint64 samples = attributes.integer("samples");
    if (samples >= 1) {
        collector.setUpdatedForInterval(true, mode);
        m_samples = samples;
        collector.pushSamplesAtIndex(mode, samples);
    }
}

void StatIngestion::startItem(const XmlAttributes& attributes) {
    if (!m_collector)
        return;
    // The item's position in the element goes along too; it is counted below even when no item
    // comes back.
    m_item = m_collector->xmlItemFromAttributes(attributes, m_items, m_mode);
    if (m_item) {
        m_item->protocolVersion = m_protocolVersion;
        m_item->xmlResetAttributes();
    }
    if (m_collector->config().xmlNoSamples) {
        m_collector->setUpdatedForInterval(true, m_mode);
    } else {
        const qint64 samples = attributes.integer("samples");
        if (samples > 0) {
            m_collector->setUpdatedForInterval(true, m_mode);
            m_samples = samples;
            m_sampleIndex = 0;
            if (m_item)
                m_item->pushSamplesAtIndex(m_mode, samples);
        }
    }
    ++m_items;
}

void StatIngestion::startAttribute(const XmlAttributes& attributes) {
    if (!m_collector)
        return;
    if (attributes.integer("samples") > 0)
        m_collector->setUpdatedForInterval(true, m_mode);
    m_attribute = m_item ? m_item->attributeFromAttributes(attributes) : nullptr;
}

void StatIngestion::startSample(const XmlAttributes& attributes) {
    if (!m_collector)
        return;
    // Samples arrive oldest first while slot 0 is the newest: with 3 announced they go to slots 2,
    // 1 and 0. A fourth gets -1, which an item refuses.
    const qint64 slot = m_samples >= 1 ? m_samples - 1 - m_sampleIndex : 0;
    if (m_attribute)
        m_attribute->addSample(attributes, m_mode);
    else if (m_item)
        m_item->xmlAddSample(attributes, m_mode, slot);
    else
        m_collector->xmlAddSample(attributes, m_mode, slot);
    if (m_samples > 0)
        ++m_sampleIndex;
}
