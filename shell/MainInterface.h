#pragma once

#include <QPointer>
#include <QSize>

class NSLabel;
class QAction;
class QMenu;
class QMenuBar;
class ZADWindow;

// What the main interface file makes: the main window, the About window and the menu bar with the items the
// application delegate keeps. The caller owns both windows; the menu bar lives in the main window's title
// bar.
struct MainInterface {
    // The main window's least size: two columns of tiles beside the sidebar, and the tallest overlay.
    static constexpr QSize minimumWindowSize{900, 560};

    ZADWindow* window = nullptr;
    ZADWindow* aboutWindow = nullptr;
    NSLabel* aboutVersion = nullptr;
    QMenuBar* menuBar = nullptr;
    QMenu* serversMenu = nullptr;
    QAction* addServerMenuItem = nullptr;
    QAction* editServerMenuItem = nullptr;
    QAction* deleteServerMenuItem = nullptr;
    // The menu's own titles, for the delegate's actions.
    QAction* aboutItem = nullptr;
    QAction* settingsItem = nullptr;
    QAction* quitItem = nullptr;
    QAction* closeItem = nullptr;
    QAction* minimizeItem = nullptr;
    QAction* zoomItem = nullptr;
    QAction* logItem = nullptr;
    QAction* helpItem = nullptr;
    QAction* homepageItem = nullptr;
    QAction* twitterItem = nullptr;
};

// Builds the interface; the titles are the menu table's keys, translated when launch finishes.
MainInterface buildMainInterface();
