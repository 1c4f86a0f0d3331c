#pragma once

class ZADWindow;

// What a window tells its delegate; every message is optional.
class ZADWindowDelegate {
public:
    virtual ~ZADWindowDelegate() = default;
    virtual void windowDidResize(ZADWindow* window) { (void)window; }
    virtual void windowDidBecomeKey(ZADWindow* window) { (void)window; }
    virtual void windowDidResignKey(ZADWindow* window) { (void)window; }
    // The window is about to close (and so to hide).
    virtual void windowWillClose(ZADWindow* window) { (void)window; }
};
