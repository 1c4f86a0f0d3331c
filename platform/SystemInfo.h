#pragma once

#include <QString>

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

} // namespace SystemInfo
