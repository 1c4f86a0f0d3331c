#include "simulator/statistics/CoreStorageStatistic.h"

namespace {

QXmlStreamAttributes member(const QString& key, const QString& bsd) {
    QXmlStreamAttributes attributes;
    attributes.append(QStringLiteral("key"), key);
    attributes.append(QStringLiteral("bsd"), bsd);
    attributes.append(QStringLiteral("status"), QStringLiteral("Online"));
    return attributes;
}

} // namespace

QList<SimulatedItem> CoreStorageStatistic::items(const ReplyContext&) const {
    SimulatedItem group;
    group.key = QStringLiteral("A6F1C2D3-E4B5-4A69-8788-99AABBCCDDEE");
    group.attributes.append(QStringLiteral("bsd"), QStringLiteral("disk9"));
    group.members = {
        member(QStringLiteral("B1C2D3E4-0001-4000-8000-000000000001"), QStringLiteral("disk8s2")),
        member(QStringLiteral("B1C2D3E4-0002-4000-8000-000000000002"), QStringLiteral("disk10s2"))};
    return {group};
}
