#pragma once

#include "panels/StructuredDisks.h"

#include <QDeadlineTimer>

#include <memory>
#include <vector>

// The structured disk list (StructuredDisks::structuredDisks) made a piece at a time, so that the event loop
// can run between pieces when the collectors hold thousands of items. The collectors are held, and their
// items read as the pieces come: a change of their items meanwhile calls for a new builder.
class DiskStructureBuilder {
public:
    DiskStructureBuilder(DiskCollectors collectors, qint64 platform);
    ~DiskStructureBuilder();
    DiskStructureBuilder(const DiskStructureBuilder&) = delete;
    DiskStructureBuilder& operator=(const DiskStructureBuilder&) = delete;

    // Works until the deadline has passed, a piece at least; answers whether the list is done.
    bool advance(const QDeadlineTimer& deadline);
    // The list, once done.
    std::vector<DiskGroupEntry> take();

private:
    struct Work;
    std::unique_ptr<Work> m_work;
};
