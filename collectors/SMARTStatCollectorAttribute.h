#pragma once

#include "platform/XmlAttributes.h"

#include <QString>

#include <array>
#include <cstdint>

// One SMART attribute of a drive: its number, how it is shown and its newest reading.
class SMARTStatCollectorAttribute {
public:
    // The newest reading as the drive reports it; -1 for the figures not read yet.
    struct smartattribute {
        quint16 flag = 0;
        double current = -1;
        double worst = -1;
        double threshold = -1;
        std::array<quint8, 6> rawvalue{};
        double formatted = 0;
        double time = 0;
        double sampleID = 0;
        int32_t empty = 0;
    };

    explicit SMARTStatCollectorAttribute(int32_t attributeID = 0) : attributeID(attributeID) {}

    smartattribute currentValue;
    int32_t attributeID = 0;
    int32_t format = -1;
    QString name;
    // The value as shown.
    QString value;
    qint64 lastRawValue = 0;

    // 1 while the reading is below its threshold, else 2 when its worst ever was, else 0.
    int status() const;
    // Takes the flag and the current, worst and threshold figures of an "s" element; the storage mode is not
    // used and no ring is kept.
    void addSample(const XmlAttributes& attributes, qint64 storage);
    QString description() const;
};
