/*
 * Maps disk types to group types and runs the disk structure builder to its end in one call.
 */
#include "panels/StructuredDisks.h"

#include "panels/DiskStructureBuilder.h"

namespace StructuredDisks {

int diskGroupTypeForType(qint64 type) {
    static constexpr int groupTypes[] = {0, 1, 3, 4, 5, 6, 7};
    // Type 2 gives 3; -1 and 7 fall outside the table and give 6.
    return type >= 0 && type < qint64(std::size(groupTypes)) ? groupTypes[type] : 6;
}

std::vector<DiskGroupEntry> structuredDisks(const DiskCollectors& collectors, qint64 platform) {
    DiskStructureBuilder builder(collectors, platform);
    builder.advance(QDeadlineTimer(QDeadlineTimer::Forever));
    return builder.take();
}

} // namespace StructuredDisks
