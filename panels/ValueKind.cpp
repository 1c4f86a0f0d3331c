/*
 * Looks up two fixed texts by the kind of value: the one shown before the first update and a wide
 * one to size the column by. Kinds 2, 4, 5 and 6 take theirs from the shared formatters, the
 * others are literals. Kind 3 has no case in either switch and gives a null text, like an unknown
 * number.
 */
#include "panels/ValueKind.h"

#include "kit/ValueFormat.h"

namespace {

QString joined(const RateParts& parts) {
    return parts.number + parts.unit;
}

} // namespace

namespace ValueKind {

QString zeroText(int kind) {
    switch (kind) {
    case 0:
        return "0%";
    case 1:
    case 7:
    case 14:
        return "0";
    case 2:
        return formatRate(0);
    case 4:
        return formatSize(0);
    case 5:
        return formatSizeOfTotal(0, 0);
    case 6:
        return joined(rateParts(0));
    case 8:
        return "0º";
    case 9:
        return "0 lx";
    case 10:
        return "0 A";
    case 11:
        return "0 V";
    case 12:
        return "0 MHz";
    case 13:
        return "0 W";
    default:
        return {};
    }
}

// A kind added to zeroText needs a case here too: without one its column is measured by an empty
// text.
QString measuringText(int kind) {
    switch (kind) {
    case 0:
        return "100%";
    case 1:
        return "888.88";
    case 2:
        return formatRate(kMeasuringRate);
    case 4:
        return formatSize(1048576000);
    case 5:
        return formatSizeOfTotal(kMeasuringRate, kMeasuringRate);
    case 6:
        return joined(rateParts(kMeasuringRate));
    case 7:
        return "888,888";
    case 8:
        return "8888";
    case 9:
        return "8888 lx";
    case 10:
        return "888.88 A";
    case 11:
        return "888.88 V";
    case 12:
        return "8888 MHz";
    case 13:
        return "888.88 W";
    case 14:
        return "88888";
    default:
        return {};
    }
}

bool isAttributed(int kind) {
    return kind == kRateAttributed;
}

} // namespace ValueKind
