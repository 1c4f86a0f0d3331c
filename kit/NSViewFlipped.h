#pragma once

#include "kit/NSViewColored.h"

// A coloured view whose own coordinates run downwards from its top.
class NSViewFlipped : public NSViewColored {
    Q_OBJECT

public:
    using NSViewColored::NSViewColored;

    bool isFlipped() const override { return true; }
};
