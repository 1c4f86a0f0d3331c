#pragma once

class StatCollector;
class StatCollectorItem;

// Told about a collector's items; every callback is optional.
class StatCollectorDelegate {
public:
    virtual ~StatCollectorDelegate() = default;
    // Items were made or removed during the last reply.
    virtual void collectorChildrenChanged(StatCollector* collector) { (void)collector; }
    // An item's ring of some storage mode came into being.
    virtual void collectorLoadedValueForItem(StatCollector* collector, StatCollectorItem* item) {
        (void)collector;
        (void)item;
    }
    // The collector holds as many items as it may and ignores the new ones; told once per collector.
    virtual void collectorReachedItemLimit(StatCollector* collector) { (void)collector; }
};
