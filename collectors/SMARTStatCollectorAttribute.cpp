/*
 * Keeps the newest reading of one drive attribute and judges it against its threshold. addSample
 * overwrites the previous figures, and status and description work from whatever was stored last.
 */
#include "collectors/SMARTStatCollectorAttribute.h"

#include "collectors/CollectorText.h"
#include "platform/CFormat.h"
#include "platform/LenientNumbers.h"

int SMARTStatCollectorAttribute::status() const {
    // The present reading is tested before the worst one: threshold 10 with current 5 and worst 3
    // gives 1, with current 20 and worst 3 it gives 2. A figure equal to the threshold passes.
    if (currentValue.threshold > currentValue.current)
        return 1;
    if (currentValue.threshold > currentValue.worst)
        return 2;
    return 0;
}

void SMARTStatCollectorAttribute::addSample(const XmlAttributes& attributes, qint64 storage) {
    (void)storage;
    // Whole, then the low 16 bits, whatever number the agent sent.
    currentValue.flag = quint16(LenientNumbers::wholeNumber(attributes.number("f")));
    currentValue.current = attributes.number("c");
    currentValue.worst = attributes.number("w");
    currentValue.threshold = attributes.number("t");
}

QString SMARTStatCollectorAttribute::description() const {
    return "name = " + CollectorText::orNull(name) + ", attributeID = " + QString::number(attributeID) +
           ", value = " + CollectorText::orNull(value) + ", flag = " + QString::number(currentValue.flag) +
           cFormat(", current = %.0f, worst = %.0f, threshold = %.0f", currentValue.current,
                   currentValue.worst, currentValue.threshold);
}
