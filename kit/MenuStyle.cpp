/*
 * Holds the menus' Qt style sheet as a string literal, so the returned pointer stays valid
 * throughout the run.
 */
#include "kit/MenuStyle.h"

const char* menuStyleSheet() {
    return R"(
QMenu { background: #2a2a2b; color: #dcdcdc; border: 1px solid #3c3c3e; padding: 4px 0; }
QMenu::item { padding: 5px 26px 5px 20px; }
QMenu::item:selected { background: #2f7fd0; color: white; }
QMenu::item:disabled { color: #6e6e70; }
QMenu::separator { height: 1px; background: #3c3c3e; margin: 4px 8px; }
)";
}
