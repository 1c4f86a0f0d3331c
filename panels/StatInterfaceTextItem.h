#pragma once

#include "panels/StatInterfaceLegendTextItem.h"

// A row without a legend swatch: the label starts at the row's left edge.
class StatInterfaceTextItem : public StatInterfaceLegendTextItem {
    Q_OBJECT
public:
    using StatInterfaceLegendTextItem::StatInterfaceLegendTextItem;

protected:
    int labelX() const override { return 0; }
};
