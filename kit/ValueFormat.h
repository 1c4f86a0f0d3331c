#pragma once

#include <QString>

// The texts of panel values: sizes and rates in base 1024 with translated units, disk capacities in base
// 1000, percentages and grouped counts. Negative and non-finite inputs count as 0.
QString formatRate(double bytesPerSecond);
QString formatSize(double bytes);
QString formatKilobyteRate(double kilobytesPerSecond);
QString formatSizeDecimal(double bytes);
QString formatSizeOfTotal(double used, double total);
// Precision 2 or 1 gives that many decimals; any other precision none.
QString formatPercent(int precision, double value);
QString formatProcessPercent(double value);
// Thousands grouped by the locale, no decimals.
QString formatGroupedNumber(double value);

// A rate split into its number (ending in one blank) and its unit, as the value column of rate rows draws
// them in two sizes; exactly 0 is the number "-" without a unit.
struct RateParts {
    QString number;
    QString unit;
};
RateParts rateParts(double bytesPerSecond);
