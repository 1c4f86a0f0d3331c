/*
 * Turns byte counts, rates, percentages and counts into short display texts. Plain sizes and rates
 * are made finite and non-negative, brought to kilobytes and run through one shared ladder of
 * limits that picks the unit and the decimals. Decimal sizes and split rates have ladders of their
 * own, with other limits. Number and unit are formatted apart, so the unit alone is translated.
 */
#include "kit/ValueFormat.h"

#include "platform/CFormat.h"
#include "platform/Translations.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr double kKilo = 1024;
constexpr double kMega = 1024 * 1024;
constexpr double kGiga = 1024 * 1024 * 1024;

using Units = std::array<const char*, 4>;
constexpr Units kRateUnits{"KB/s", "MB/s", "GB/s", "TB/s"};
constexpr Units kSizeUnits{"KB", "MB", "GB", "TB"};

double atLeastZero(double value) {
    return std::isfinite(value) ? std::max(value, 0.0) : 0.0;
}

QString joined(const char* format, double number, const char* unit) {
    return cFormat(format, number) + translatedString(unit);
}

// Kilobytes in the largest unit that keeps them at or below 1024 of it; fewer decimals as numbers grow.
QString formatKilobytes(double k, const Units& units) {
    // The limits are inclusive: 1024 kilobytes still read 1024 KB, while 1536 fall to the next
    // step and read 1.5 MB.
    if (k <= kKilo)
        return joined("%.0f", k, units[0]);
    if (k <= kMega) {
        const double m = k / kKilo;
        return joined(m >= 1000 ? "%.0f" : "%.1f", m, units[1]);
    }
    if (k <= kGiga) {
        const double g = k / kMega;
        // Decimals shrink as the number grows: 2.5 gives 2.50, 250 gives 250.0 and 1000 gives
        // 1000.
        return joined(g >= 1000 ? "%.0f" : g >= 100 ? "%.1f" : "%.2f", g, units[2]);
    }
    return joined("%.1f", k / kGiga, units[3]);
}

} // namespace

QString formatRate(double bytesPerSecond) {
    return formatKilobytes(atLeastZero(bytesPerSecond) / kKilo, kRateUnits);
}

QString formatSize(double bytes) {
    return formatKilobytes(atLeastZero(bytes) / kKilo, kSizeUnits);
}

QString formatKilobyteRate(double kilobytesPerSecond) {
    return formatKilobytes(atLeastZero(kilobytesPerSecond), kRateUnits);
}

QString formatSizeDecimal(double bytes) {
    const double k = atLeastZero(bytes) / 1000;
    if (k <= 1000)
        return joined("%.0f", k, kSizeUnits[0]);
    if (k <= 1e6)
        return joined("%.2f", k / 1000, kSizeUnits[1]);
    if (k <= 1e9)
        return joined("%.2f", k / 1e6, kSizeUnits[2]);
    return joined("%.2f", k / 1e9, kSizeUnits[3]);
}

QString formatSizeOfTotal(double used, double total) {
    // A translation may put the two sizes in either order of words, but keeps them in order.
    const QString pattern = translatedString("%@ of %@");
    const QStringList sizes{formatSize(used), formatSize(total)};
    QString text;
    qsizetype from = 0;
    for (const QString& size : sizes) {
        // The search resumes after the last placeholder in the pattern, so inserted text is never
        // searched. A pattern with one placeholder shows the used size alone.
        const qsizetype at = pattern.indexOf("%@", from);
        if (at < 0)
            break;
        text += pattern.mid(from, at - from) + size;
        from = at + 2;
    }
    return text + pattern.mid(from);
}

QString formatPercent(int precision, double value) {
    switch (precision) {
    case 2:
        return cFormat("%.2f%%", value);
    case 1:
        return cFormat("%.1f%%", value);
    default:
        return cFormat("%.0f%%", value);
    }
}

QString formatProcessPercent(double value) {
    return cFormat("%.1f%%", atLeastZero(value));
}

QString formatGroupedNumber(double value) {
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    const double rounded = std::isfinite(value) ? std::nearbyint(value) : 0;
    // The clamp stays inside the range of qint64, about 9.22e18 either way; converting a double
    // beyond it is undefined.
    return locale.toString(static_cast<qint64>(std::clamp(rounded, -9e18, 9e18)));
}

RateParts rateParts(double bytesPerSecond) {
    if (bytesPerSecond == 0)
        return {"-", {}};
    // A tiny rate is raised to one kilobyte, so 10 bytes per second show 1 and not 0.
    const double k = std::isfinite(bytesPerSecond) ? std::max(bytesPerSecond / kKilo, 1.0) : 1.0;
    // Units change past 1000, though the divisor is 1024: 1001 kilobytes become 0.98 and show as
    // 1.0 MB/s.
    if (k <= 1000)
        return {cFormat("%.0f ", k), translatedString(kRateUnits[0])};
    if (k <= 1024000)
        return {cFormat("%.1f ", k / kKilo), translatedString(kRateUnits[1])};
    if (k <= 1048576000)
        return {cFormat("%.1f ", k / kMega), translatedString(kRateUnits[2])};
    return {cFormat("%.1f ", k / kGiga), translatedString(kRateUnits[3])};
}
