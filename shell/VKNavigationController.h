#pragma once

#include "kit/NSLabel.h"
#include "kit/NSViewColored.h"
#include "kit/VNKButton.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <chrono>

class ViewAnimation;
class VKNavigationControllerDelegate;
class VKViewController;

// The stack of pages in the main window's page area. A pushed page slides in from the right while the old
// one leaves to the left; a popped page leaves to the right while the one below comes back. The window's
// title label always shows the shown page's title, and the back button is shown while there is a page to
// go back to. While a transition runs, pushes and pops are ignored.
class VKNavigationController : public QObject {
    Q_OBJECT
public:
    enum class Direction { Push, Pop };
    // The back button slides this far to the right as it fades out.
    static constexpr int backButtonTravel = 50;

    explicit VKNavigationController(VKNavigationControllerDelegate* delegate = nullptr);
    ~VKNavigationController() override;

    // The root view, placed by the owner, and the view inside it that holds the pages' views.
    NSViewColored* view() const { return m_view; }
    NSViewColored* contentView() const { return m_contentView; }
    // Sets the root view's frame; every page's view takes the new size and keeps its origin.
    void setFrame(const QRect& frame);

    // Ignored for a page already on the stack and during a transition. A positive duration animates,
    // starting one event-loop turn later unless animation is disabled; 0 completes before returning.
    void pushViewController(VKViewController* page, float seconds);
    // The back button's action: pops one page and runs the leaving page's back action.
    void pop();
    // Drops every page at once, and any transition pending or running, so the next push always shows.
    void removeAllViewControllers();
    void popToRootViewControllerAnimated(float seconds);
    void popToRootViewController();
    // Nothing when the page is already shown or the stack is empty.
    void popToViewController(VKViewController* page, float seconds);
    // Nothing with fewer than two pages.
    void popViewController(float seconds);
    // Root first, shown page last.
    QList<VKViewController*> viewControllers() const;

    VKNavigationControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(VKNavigationControllerDelegate* delegate) { m_delegate = delegate; }

    bool disableAnimation = false;
    // Pages are also placed through their left constraints as they move.
    bool autolayout = false;
    bool active() const { return m_active; }
    bool animating() const { return m_animating; }

    // The title bar's controls, which the window hands over.
    VNKButton* backButton() const { return m_backButton; }
    void setBackButton(VNKButton* button) { m_backButton = button; }
    NSLabel* titleLabel() const { return m_titleLabel; }
    void setTitleLabel(NSLabel* label) { m_titleLabel = label; }
    qint64 backButtonOrigin() const { return m_backButtonOrigin; }
    void setBackButtonOrigin(qint64 x) { m_backButtonOrigin = x; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void transition(Direction direction, VKViewController* oldPage, VKViewController* newPage, float seconds);
    void addAnimationSteps(ViewAnimation& animation, Direction direction, VKViewController* oldPage,
                           VKViewController* newPage);
    void animateLeftConstraint(ViewAnimation& animation, VKViewController* page, int constant);
    void completeTransition(Direction direction, VKViewController* oldPage, VKViewController* newPage);
    void fitPagesToContent();
    void setTitle(VKViewController* page);
    void forgetDestroyedPages();
    QWidget* pageView(VKViewController* page) const;

    QPointer<NSViewColored> m_view;
    NSViewColored* m_contentView;
    QList<QPointer<VKViewController>> m_stack;
    VKNavigationControllerDelegate* m_delegate;
    bool m_active = false;
    bool m_animating = false;
    bool m_tapInitiated = false;
    QPointer<VNKButton> m_backButton;
    QPointer<NSLabel> m_titleLabel;
    QMetaObject::Connection m_titleFollowing;
    qint64 m_backButtonOrigin = 0;
    // Transitions made before the last removal of every page do nothing when their turn comes.
    quint64 m_generation = 0;
    QList<QPointer<ViewAnimation>> m_animations;
};
