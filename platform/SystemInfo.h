#pragma once

#include <QString>

#include <optional>

// What this computer says about itself, read from system files below a root folder (tests pass a folder
// of their own).
namespace SystemInfo {

// The pretty host name, else the host name; empty when neither can be read.
QString computerName(const QString& root = "/");
// The hardware's product name, else the device-tree model; empty when neither can be read.
QString modelIdentifier(const QString& root = "/");
// The address of the first physical network interface in name order, as six upper-case hexadecimal groups
// joined by ":"; null when there is none.
QString hardwareAddress(const QString& root = "/");
// The time-to-live of IPv4 packets that name none, and the hop limit of IPv6 ones, for the network
// namespace of the calling thread; nothing when it cannot be read.
std::optional<int> defaultTimeToLive(const QString& root = "/");
std::optional<int> defaultHopLimit(const QString& root = "/");

} // namespace SystemInfo
