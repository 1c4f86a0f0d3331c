/*
 * Callbacks with empty bodies through which a navigation controller reports its pushes and pops;
 * an implementer overrides those it needs.
 */
#pragma once

class VKNavigationController;
class VKViewController;

// Told about the pages the navigation shows and drops; every message is optional.
class VKNavigationControllerDelegate {
public:
    virtual ~VKNavigationControllerDelegate() = default;
    // Sent for pops only, just before the message about the leaving page.
    virtual void navigationControllerWillShowViewController(VKNavigationController* navigation,
                                                            VKViewController* page) {
        (void)navigation, (void)page;
    }
    // Sent after pushes and pops alike, once popped pages have left the stack.
    virtual void navigationControllerDidShowViewController(VKNavigationController* navigation,
                                                           VKViewController* page) {
        (void)navigation, (void)page;
    }
    virtual void navigationControllerWillPopViewController(VKNavigationController* navigation,
                                                           VKViewController* page) {
        (void)navigation, (void)page;
    }
    // Sent for a push, before the page is on the stack.
    virtual void navigationControllerPrepareViewController(VKNavigationController* navigation,
                                                           VKViewController* page) {
        (void)navigation, (void)page;
    }
};
