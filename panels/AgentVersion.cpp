/*
 * Splits a dotted version into three integers and compares them part by part, so "10.10.3" ranks
 * above "10.9.5", which a comparison of text would reverse.
 */
#include "panels/AgentVersion.h"

#include "platform/LenientNumbers.h"

#include <QStringList>

#include <array>
#include <optional>

namespace {

std::optional<std::array<qint64, 3>> versionParts(const QString& version) {
    const QStringList parts = version.split('.');
    if (parts.size() != 3)
        return std::nullopt;
    return std::array<qint64, 3>{LenientNumbers::toInteger(parts[0]), LenientNumbers::toInteger(parts[1]),
                                 LenientNumbers::toInteger(parts[2])};
}

} // namespace

bool osVersionAtLeast_10_9(const QString& version) {
    const auto parts = versionParts(version);
    if (!parts)
        return false;
    const auto [major, minor, patch] = *parts;
    // The patch plays no part: "10.9.0" passes by its minor, "11.0.0" by its major alone.
    return major == 10 ? minor > 8 : major > 10;
}

bool osVersionAtLeast_10_10_3(const QString& version) {
    const auto parts = versionParts(version);
    if (!parts)
        return false;
    const auto [major, minor, patch] = *parts;
    // The patch decides within 10.10 only; "10.11.0" passes below.
    if (major == 10 && minor == 10)
        return patch > 2;
    return (major == 10 && minor > 10) || major > 10;
}
