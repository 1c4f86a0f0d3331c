/*
 * Keeps a stack of pages and slides their views through one content view. A push enters the stack
 * at once, while a pop leaves it untouched until the movement is over. Both run through
 * transition, which places the incoming view, tells the page and its delegate, builds the
 * animation steps and ends in completeTransition. m_active is set from there until completion and
 * turns away other pushes and pops. The stack holds guarded pointers and the controller never
 * deletes a page, so entries can become null.
 */
#include "shell/VKNavigationController.h"

#include "kit/NSLabel.h"
#include "kit/NSViewColored.h"
#include "kit/VNKButton.h"
#include "kit/ViewAnimation.h"
#include "panels/VKViewController.h"
#include "shell/VKNavigationControllerDelegate.h"

#include <QEvent>
#include <QTimer>

namespace {

// The usual ease-in-ease-out timing curve.
QEasingCurve easeInEaseOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The curve begins at (0, 0) implicitly; Qt expects the last end point to be (1, 1).
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

} // namespace

VKNavigationController::VKNavigationController(VKNavigationControllerDelegate* delegate)
    : m_view(new NSViewColored)
    , m_contentView(new NSViewColored(m_view))
    , m_delegate(delegate) {
    m_view->setGeometry(0, 0, 200, 200);
    m_contentView->setGeometry(m_view->rect());
    m_view->installEventFilter(this);
}

// Animations go first, so none of their callbacks can reach a controller being torn down. Page
// views are then taken out of the content view, because deleting m_view deletes whatever is still
// its descendant. m_view is a guarded pointer, as a parent widget may already have deleted it.
VKNavigationController::~VKNavigationController() {
    for (QPointer<ViewAnimation>& animation : m_animations)
        delete animation;
    // The pages keep their views.
    for (const QPointer<VKViewController>& page : m_stack)
        if (QWidget* view = pageView(page); view && view->parentWidget() == m_contentView)
            view->setParent(nullptr);
    if (m_view) {
        m_view->removeEventFilter(this);
        delete m_view;
    }
}

void VKNavigationController::setFrame(const QRect& frame) {
    m_view->setGeometry(frame);
    // Qt holds back resize events while a widget is not shown, so the work of the event filter is
    // done here directly as well.
    m_contentView->setGeometry(m_view->rect());
    fitPagesToContent();
}

bool VKNavigationController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_view && event->type() == QEvent::Resize) {
        m_contentView->setGeometry(m_view->rect());
        fitPagesToContent();
    }
    // False lets the view handle the event too; the filter only listens.
    return false;
}

// Only the size changes, so a page in the middle of a slide keeps its position. The search stops
// at direct children, which leaves the widgets inside a page alone, but it does include hidden
// pages.
void VKNavigationController::fitPagesToContent() {
    const QSize size = m_view->size();
    for (QWidget* child : m_contentView->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        child->resize(size);
}

QList<VKViewController*> VKNavigationController::viewControllers() const {
    QList<VKViewController*> pages;
    for (const QPointer<VKViewController>& page : m_stack)
        if (page)
            pages << page;
    return pages;
}

QWidget* VKNavigationController::pageView(VKViewController* page) const {
    return page ? page->view() : nullptr;
}

// The page joins the stack before its transition runs, so a second push of it during the waiting
// turn is refused as a duplicate. The delegate prepares the page before that, while it is not yet
// on the stack.
void VKNavigationController::pushViewController(VKViewController* page, float seconds) {
    if (!page || m_active || viewControllers().contains(page))
        return;
    if (m_delegate)
        m_delegate->navigationControllerPrepareViewController(this, page);
    VKViewController* oldPage = m_stack.isEmpty() ? nullptr : m_stack.last().data();
    m_stack << QPointer<VKViewController>(page);
    QObject::connect(page, &QObject::destroyed, this, &VKNavigationController::forgetDestroyedPages,
                     Qt::UniqueConnection);
    if (seconds > 0 && !disableAnimation) {
        // Either page may be destroyed during the waiting turn, hence the guarded pointers.
        // removeAllViewControllers raises m_generation, which makes a push still waiting here do
        // nothing.
        QTimer::singleShot(
            0, this,
            [this, generation = m_generation, oldPage = QPointer(oldPage), page = QPointer(page), seconds] {
                if (generation == m_generation && page)
                    transition(Direction::Push, oldPage, page, seconds);
            });
    } else {
        transition(Direction::Push, oldPage, page, seconds);
    }
}

void VKNavigationController::pop() {
    // popToViewController reads the flag before popViewController returns, so it can be lowered
    // right after. It separates a press of the back button, which runs the leaving page's back
    // action, from a pop made by code.
    m_tapInitiated = true;
    popViewController(0.5f);
    m_tapInitiated = false;
}

void VKNavigationController::removeAllViewControllers() {
    // Raising the generation cancels pushes still waiting for their turn; deleting the animations
    // cancels both the running ones and those whose start timer is pending, since that timer is
    // tied to the animation.
    ++m_generation;
    for (QPointer<ViewAnimation>& animation : m_animations)
        delete animation;
    m_animations.clear();
    m_active = false;
    m_animating = false;
    const QList<VKViewController*> pages = viewControllers();
    // The stack is emptied before the pages are told, so a page that asks for viewControllers from
    // its callback gets an empty list.
    m_stack.clear();
    for (VKViewController* page : pages) {
        if (QWidget* view = pageView(page))
            view->setParent(nullptr);
        page->willRemoveFromNavigationController(this);
    }
}

void VKNavigationController::popToRootViewControllerAnimated(float seconds) {
    const QList<VKViewController*> pages = viewControllers();
    if (!pages.isEmpty())
        popToViewController(pages.first(), seconds);
}

void VKNavigationController::popToRootViewController() {
    popToRootViewControllerAnimated(0);
}

void VKNavigationController::popViewController(float seconds) {
    const QList<VKViewController*> pages = viewControllers();
    if (pages.size() >= 2)
        popToViewController(pages[pages.size() - 2], seconds);
}

// The target may lie several pages down. With A, B, C on the stack and A as target, only C slides
// out and is announced to the delegate as popped; B is dropped in completeTransition without being
// shown.
void VKNavigationController::popToViewController(VKViewController* page, float seconds) {
    const QList<VKViewController*> pages = viewControllers();
    if (m_active || pages.isEmpty())
        return;
    VKViewController* leaving = pages.last();
    if (leaving == page)
        return;
    if (m_tapInitiated)
        leaving->backAction().performAction();
    if (m_delegate) {
        m_delegate->navigationControllerWillShowViewController(this, page);
        m_delegate->navigationControllerWillPopViewController(this, leaving);
    }
    transition(Direction::Pop, leaving, page, seconds);
}

// For a width of 800, a push starts the new page at x 800 and sends the old one to -800; a pop
// starts the returning page at -800 and sends the leaving one to 800. With seconds at 0 or below
// everything, completion included, happens before the return; otherwise completion comes from the
// animation's callback.
void VKNavigationController::transition(Direction direction, VKViewController* oldPage,
                                        VKViewController* newPage, float seconds) {
    const int width = m_contentView->width();
    const int height = m_contentView->height();
    if (QWidget* view = pageView(newPage)) {
        // A page popped or removed earlier has lost its parent, while a page lower in the stack is
        // still a hidden child here and only needs show.
        if (view->parentWidget() != m_contentView)
            view->setParent(m_contentView);
        view->setGeometry(direction == Direction::Push ? width : -width, view->y(), width, height);
        view->show();
    }
    if (direction == Direction::Pop && newPage && newPage->leftConstraint())
        newPage->leftConstraint()->setConstant(-width);
    // The new page is already counted, so this holds from the second page on. The button is set
    // transparent and 50 to the right of its origin, for instance at 130 for an origin of 80, and
    // the steps bring it in from there.
    if (direction == Direction::Push && viewControllers().size() > 1 && m_backButton &&
        m_backButton->isHidden()) {
        ViewAnimation::setAlpha(m_backButton, 0);
        m_backButton->move(int(m_backButtonOrigin) + backButtonTravel, m_backButton->y());
        m_backButton->show();
    }
    if (newPage) {
        if (VKViewControllerDelegate* delegate = newPage->delegate())
            delegate->viewControllerWillAppear(newPage);
        newPage->willAppear();
    }
    m_active = true;

    auto* animation = new ViewAnimation(this);
    addAnimationSteps(*animation, direction, oldPage, newPage);
    if (seconds <= 0) {
        setTitle(newPage);
        m_animating = false;
        animation->runNow();
        delete animation;
        completeTransition(direction, oldPage, newPage);
        return;
    }
    m_animating = true;
    m_animations << QPointer(animation);
    // The group starts one turn later, with the title.
    QTimer::singleShot(
        0, animation,
        [this, animation, direction, oldPage = QPointer(oldPage), newPage = QPointer(newPage), seconds] {
            setTitle(newPage);
            animation->start(int(seconds * 1000), easeInEaseOut(),
                             [this, animation, direction, oldPage, newPage] {
                                 m_animating = false;
                                 m_animations.removeAll(QPointer(animation));
                                 animation->deleteLater();
                                 completeTransition(direction, oldPage, newPage);
                             });
        });
}

void VKNavigationController::addAnimationSteps(ViewAnimation& animation, Direction direction,
                                               VKViewController* oldPage, VKViewController* newPage) {
    const int width = m_contentView->width();
    if (autolayout) {
        animateLeftConstraint(animation, newPage, 0);
        animateLeftConstraint(animation, oldPage, direction == Direction::Push ? -width : width);
    }
    if (direction == Direction::Push) {
        if (m_backButton) {
            animation.fade(m_backButton, 1.0);
            animation.move(m_backButton, QPoint(int(m_backButtonOrigin), m_backButton->y()));
        }
        animation.move(pageView(newPage), QPoint(0, 0));
        animation.move(pageView(oldPage), QPoint(-width, 0));
        return;
    }
    const QList<VKViewController*> pages = viewControllers();
    // The leaving pages are still on the stack at this point, so a return to the root is
    // recognised by comparing the first page with the target, not by counting.
    if (!pages.isEmpty() && pages.first() == newPage && m_backButton && !m_backButton->isHidden()) {
        animation.fade(m_backButton, 0.0);
        animation.move(m_backButton, QPoint(int(m_backButtonOrigin) + backButtonTravel, m_backButton->y()));
    }
    animation.move(pageView(oldPage), QPoint(width, 0));
    animation.move(pageView(newPage), QPoint(0, 0));
}

void VKNavigationController::completeTransition(Direction direction, VKViewController* oldPage,
                                                VKViewController* newPage) {
    if (direction == Direction::Pop) {
        QList<VKViewController*> leaving;
        const QList<VKViewController*> pages = viewControllers();
        // Walks from the top down to the target: A, B, C with target A gives C, then B.
        for (auto it = pages.rbegin(); it != pages.rend() && *it != newPage; ++it)
            leaving << *it;
        for (VKViewController* page : leaving) {
            if (LeftEdgeConstraint* constraint = page->leftConstraint(); autolayout && constraint)
                constraint->setConstant(-(pageView(page) ? pageView(page)->width() : 0));
            // Without a parent the view is off the screen and no longer dies with the content
            // view; the page can be pushed again later.
            if (QWidget* view = pageView(page))
                view->setParent(nullptr);
            page->willRemoveFromNavigationController(this);
        }
        m_stack.removeIf(
            [&](const QPointer<VKViewController>& page) { return !page || leaving.contains(page); });
    } else if (QWidget* view = pageView(oldPage)) {
        // Off screen to the left until a pop brings it back; hidden, so that no edge of it shows when the
        // window grows.
        view->hide();
    }
    if (m_delegate)
        m_delegate->navigationControllerDidShowViewController(this, newPage);
    if (oldPage)
        if (VKViewControllerDelegate* delegate = oldPage->delegate())
            delegate->viewControllerDidDisappear(oldPage);
    // Also covers a first push and pops without animation, so the button is never left visible
    // with a single page.
    if (viewControllers().size() <= 1 && m_backButton) {
        ViewAnimation::setAlpha(m_backButton, 0);
        m_backButton->hide();
    }
    // Falls last, so a push or pop made directly from one of the messages above is still ignored.
    m_active = false;
}

void VKNavigationController::animateLeftConstraint(ViewAnimation& animation, VKViewController* page,
                                                   int constant) {
    if (page && page->leftConstraint())
        page->leftConstraint()->animateConstant(animation, constant);
}

void VKNavigationController::setTitle(VKViewController* page) {
    if (!m_titleLabel || !page)
        return;
    m_titleLabel->setText(page->title());
    // The label keeps to the title of the page it names, which a renamed server changes.
    QObject::disconnect(m_titleFollowing);
    // The previous page's connection has to go first, or a title change on a page no longer shown
    // would overwrite the label. Qt ends this connection when the page or the label is destroyed,
    // which is why the lambda can hold plain pointers.
    m_titleFollowing =
        QObject::connect(page, &VKViewController::titleChanged, m_titleLabel,
                         [label = m_titleLabel.data(), page] { label->setText(page->title()); });
}

// Qt clears guarded pointers before it emits destroyed, so the dying page's entry is already null
// here.
void VKNavigationController::forgetDestroyedPages() {
    m_stack.removeIf([](const QPointer<VKViewController>& entry) { return !entry; });
}
