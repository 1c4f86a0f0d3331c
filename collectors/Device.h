#pragma once

#include <QString>

// Names the computer this program runs on. The system root is where the system files are read; tests
// pass a folder of their own.
class Device {
public:
    Device() = delete;

    // The computer name, else the family of the model, else "Unknown Mac".
    static QString name(const QString& systemRoot = "/");
    // The hardware model identifier; empty when unknown.
    static QString machineType(const QString& systemRoot = "/");
    // The hardware address of the first physical network interface; null when there is none.
    static QString networkHardwareAdress(const QString& systemRoot = "/");
};
