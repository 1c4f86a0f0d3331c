/*
 * Supplies one constant Qt style sheet for scroll bars: 10-pixel bars with translucent white
 * handles that brighten under the pointer and stay at least 24 pixels long, and arrow buttons
 * shrunk to nothing.
 */
#include "platform/ScrollerStyle.h"

const char* scrollerStyleSheet() {
    return R"(
QScrollBar:vertical { background: transparent; width: 10px; margin: 2px 2px 2px 0; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 0 2px 2px 2px; }
QScrollBar::handle:vertical { background: rgba(255, 255, 255, 40); border-radius: 4px; min-height: 24px; }
QScrollBar::handle:horizontal { background: rgba(255, 255, 255, 40); border-radius: 4px; min-width: 24px; }
QScrollBar::handle:hover { background: rgba(255, 255, 255, 70); }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
)";
}
