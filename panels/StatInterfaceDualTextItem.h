#pragma once

#include "panels/StatInterfaceLegendTextItem.h"

// A row with its second value in use.
class StatInterfaceDualTextItem : public StatInterfaceLegendTextItem {
    Q_OBJECT
public:
    using StatInterfaceLegendTextItem::StatInterfaceLegendTextItem;
};
