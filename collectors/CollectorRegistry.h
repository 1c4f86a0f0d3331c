#pragma once

#include "collectors/StatCollector.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// A collector class as the protocol client knows it: its name, its class-level constants, how to make one
// and its first-fetch request.
struct CollectorClass {
    QString className;
    QString statType;
    int storageType = 1;
    std::function<std::shared_ptr<StatCollector>()> create;
    std::function<std::vector<XmlElement>(qint64 protocolVersion)> xmlRequestWithProtocol;
};

// The collector classes in the order the client asks for them.
class CollectorRegistry {
public:
    // The fifteen classes of the protocol, in the order every first fetch lists them.
    static const CollectorRegistry& standard();

    void add(CollectorClass collectorClass);

    // Registers a StatCollector subclass by its constants; a class with its own static
    // xmlRequestWithProtocol(qint64) uses that for the first fetch.
    template <typename Collector> void add(const QString& className) {
        CollectorClass entry{className, Collector::kStatType, Collector::kStorageType,
                             [] { return std::make_shared<Collector>(); }, nullptr};
        if constexpr (requires(qint64 p) { Collector::xmlRequestWithProtocol(p); }) {
            entry.xmlRequestWithProtocol = [](qint64 p) { return Collector::xmlRequestWithProtocol(p); };
        } else {
            entry.xmlRequestWithProtocol = [](qint64 p) {
                return StatCollector::xmlRequestWithProtocol(Collector::kStatType, Collector::kStorageType,
                                                             p);
            };
        }
        add(std::move(entry));
    }

    const std::vector<CollectorClass>& classes() const { return m_classes; }
    const CollectorClass* classNamed(const QString& className) const;
    // The first class, in order, whose statistic type matches.
    const CollectorClass* classForStatType(QStringView statType) const;

private:
    std::vector<CollectorClass> m_classes;
};
