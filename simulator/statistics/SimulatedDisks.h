#pragma once

#include <array>

// The storage of the simulated computer, shared by the statistics that describe it: an internal drive, an
// external one, two drives in a software RAID set and a network share.
namespace SimulatedDisks {

struct PhysicalDisk {
    const char* bsd;
    const char* manufacturer;
    const char* model;
    const char* serial;
    const char* medium;
    const char* partitions; // joined by ","
    const char* mounts;     // names of the volumes on it, joined by ","
    double peakRead;        // bytes per second
};

struct Volume {
    const char* uuid;
    const char* name;
    const char* bsd; // "" for a network share
    const char* mount;
    int type;    // 0 on a local disk, 2 a network share
    double size; // bytes
    double usedShare;
    bool boot;
};

constexpr double gigabyte = 1e9;

constexpr std::array<PhysicalDisk, 4> physicalDisks = {{
    {"disk0", "Apple", "APPLE SSD AP0512Q", "C02XL0A1JG5J", "Solid State", "disk0s1,disk0s2,disk0s3",
     "Macintosh HD,Recovery HD", 900e6},
    {"disk1", "Western Digital", "WD My Passport 2627", "WX12A34B5678", "Rotational", "disk1s1,disk1s2",
     "Photos & Music", 120e6},
    {"disk2", "Samsung", "Samsung SSD 870 EVO 4TB", "S6BCNS0T301234", "Solid State", "disk2s1,disk2s2",
     "Archive", 450e6},
    {"disk3", "Samsung", "Samsung SSD 870 EVO 4TB", "S6BCNS0T305678", "Solid State", "disk3s1,disk3s2",
     "Archive", 450e6},
}};

constexpr std::array<Volume, 5> volumes = {{
    {"5A1E0C3B-7D3F-4C58-9B1A-0F6E2D4C8A11", "Macintosh HD", "disk0s2", "/", 0, 500 * gigabyte, 0.62, true},
    {"9C2B7E41-0A6D-4F3E-8C55-3B1D9E7A2F20", "Recovery HD", "disk0s3", "/Volumes/Recovery HD", 0,
     0.65 * gigabyte, 0.5, false},
    {"E4D3C2B1-A0F9-4E8D-B7C6-5A4B3C2D1E0F", "Photos & Music", "disk1s2", "/Volumes/Photos & Music", 0,
     2000 * gigabyte, 0.41, false},
    {"1F2E3D4C-5B6A-4798-8A7B-6C5D4E3F2A1B", "Archive", "disk4", "/Volumes/Archive", 0, 4000 * gigabyte, 0.7,
     false},
    {"7B8C9DAE-BFC0-4D1E-9F2A-3B4C5D6E7F80", "Shared", "", "/Volumes/Shared", 2, 1000 * gigabyte, 0.55,
     false},
}};

// The software RAID set that holds "Archive".
constexpr const char* softRaidKey = "8D7C6B5A-4938-4271-A6B5-C4D3E2F1A0B9";
constexpr const char* softRaidBsd = "disk4";
constexpr const char* softRaidMembers = "disk2,disk3";

} // namespace SimulatedDisks
