/*
 * Works out how to name the computer from what SystemInfo reads under the given root. A computer
 * name that is set takes precedence; otherwise the model identifier is matched against a table of
 * family prefixes.
 */
#include "collectors/Device.h"

#include "platform/SystemInfo.h"

#include <array>
#include <utility>

namespace {

// Model identifier prefix -> family name; the first match wins, so longer prefixes come first.
constexpr std::array<std::pair<const char*, const char*>, 8> kFamilies{{
    {"MacBookPro", "MacBook Pro"},
    {"MacBookAir", "MacBook Air"},
    {"MacBook", "MacBook"},
    {"MacPro", "Mac Pro"},
    {"Macmini", "Macmini"},
    {"iMac", "iMac"},
    {"RackMac", "Xserve"},
    {"Xserve", "Xserve"},
}};

} // namespace

QString Device::name(const QString& systemRoot) {
    const QString computerName = SystemInfo::computerName(systemRoot);
    if (!computerName.isEmpty())
        return computerName;
    const QString model = machineType(systemRoot);
    for (const auto& [prefix, family] : kFamilies) {
        // "MacBookPro16,1" also starts with "MacBook", and only the table's order makes it a
        // "MacBook Pro". An empty or unlisted model matches nothing and falls through to "Unknown
        // Mac".
        if (model.startsWith(QLatin1String(prefix)))
            return family;
    }
    return "Unknown Mac";
}

QString Device::machineType(const QString& systemRoot) {
    return SystemInfo::modelIdentifier(systemRoot);
}

QString Device::networkHardwareAdress(const QString& systemRoot) {
    return SystemInfo::hardwareAddress(systemRoot);
}
