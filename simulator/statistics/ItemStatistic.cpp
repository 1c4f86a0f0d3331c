#include "simulator/statistics/ItemStatistic.h"

#include "simulator/StorageModes.h"

#include <algorithm>

namespace {

const ItemGroup* groupOf(const StatRequest& request, const QString& key) {
    for (const ItemGroup& group : request.groups) {
        if (group.keys && group.keys->contains(key))
            return &group;
    }
    for (const ItemGroup& group : request.groups) {
        if (!group.keys)
            return &group;
    }
    return nullptr;
}

// The attributes with the item's name ("name", or "n") ending in the round.
QXmlStreamAttributes renamed(const QXmlStreamAttributes& attributes, const QString& round) {
    QXmlStreamAttributes copy;
    for (const QXmlStreamAttribute& attribute : attributes) {
        const bool name = attribute.name() == u"name" || attribute.name() == u"n";
        copy.append(attribute.name().toString(),
                    name ? attribute.value().toString() + u' ' + round : attribute.value().toString());
    }
    return copy;
}

} // namespace

ItemStatistic::Asked ItemStatistic::requested(const StatRequest& request,
                                              const QList<SimulatedItem>& items) const {
    Asked asked;
    for (const SimulatedItem& item : items) {
        if (request.groups.isEmpty()) {
            asked.append({item, {0}});
        } else if (const ItemGroup* group = groupOf(request, item.key)) {
            asked.append({item, group->identifiers});
        }
    }
    return asked;
}

void ItemStatistic::answer(const StatRequest& request, ReplyContext& context) const {
    const Asked asked = requested(request, items(context));
    qsizetype modes = 1;
    if (hasSamples()) {
        for (const auto& entry : asked)
            modes = std::max(modes, entry.second.size());
    }
    for (int mode = 0; mode < modes; ++mode) {
        const auto hasNews = [&](const QList<double>& identifiers) {
            return mode < identifiers.size() &&
                   StorageModes::newerThan(mode, identifiers[mode], context.now).count() > 0;
        };
        if (mode > 0 &&
            std::none_of(asked.begin(), asked.end(), [&](const auto& e) { return hasNews(e.second); }))
            continue;
        startStat(context, mode, hasSamples());
        if (mode == 0 && request.partial)
            context.xml.writeAttribute(QStringLiteral("partial"), QStringLiteral("1"));
        for (const auto& [item, identifiers] : asked) {
            if (mode == 0 || hasNews(identifiers))
                writeItem(context, mode, item, item.key, hasSamples() ? identifiers[mode] : 0);
        }
        if (mode == 0)
            writeCopies(context, int(asked.size()));
        context.xml.writeEndElement();
    }
}

void ItemStatistic::writeCopies(ReplyContext& context, int written) const {
    const QList<SimulatedItem> own = items(context);
    if (own.isEmpty())
        return;
    // The newest sample only: a history of every copy would not fit in a reply.
    const double held = double(StorageModes::newestIdentifier(0, context.now) - 1);
    const QString round = QString::number(context.copies.round);
    const QString prefix =
        context.copies.keepKeys ? QStringLiteral("copy-") : QStringLiteral("copy-%1-").arg(round);
    for (int i = written; i < context.copies.total; ++i) {
        SimulatedItem copy = own[i % own.size()];
        copy.keyed = true;
        if (context.copies.keepKeys)
            copy.attributes = renamed(copy.attributes, round);
        writeItem(context, 0, copy, prefix + QString::number(i), held);
    }
}

void ItemStatistic::writeItem(ReplyContext& context, int mode, const SimulatedItem& item, const QString& key,
                              double held) const {
    const StorageModes::Window window =
        hasSamples() ? StorageModes::newerThan(mode, held, context.now) : StorageModes::Window{1, 0};
    context.xml.writeStartElement(QStringLiteral("item"));
    if (item.keyed)
        context.xml.writeAttribute(keyAttribute(), key);
    if (mode == 0)
        context.xml.writeAttributes(item.attributes);
    if (window.count() > 0)
        context.xml.writeAttribute(QStringLiteral("samples"), QString::number(window.count()));
    writeSamples(context, mode, window,
                 [&](double time, double slot) { return sample(context, item, time, slot); });
    if (mode == 0) {
        for (const QXmlStreamAttributes& member : item.members) {
            context.xml.writeEmptyElement(QStringLiteral("a"));
            context.xml.writeAttributes(member);
        }
    }
    context.xml.writeEndElement();
}

QXmlStreamAttributes ItemStatistic::sample(const ReplyContext&, const SimulatedItem&, double, double) const {
    return {};
}
