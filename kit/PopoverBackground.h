#pragma once

#include "kit/NSViewColored.h"

// The background of a popover: a panel with soft corners and shadow stretched from nine parts. The arrow
// position is stored for the owner; the panel has no arrow.
class PopoverBackground : public NSViewColored {
    Q_OBJECT

public:
    using NSViewColored::NSViewColored;

    int arrowPosition() const { return m_arrowPosition; }
    void setArrowPosition(int position) { m_arrowPosition = position; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_arrowPosition = 0;
};
