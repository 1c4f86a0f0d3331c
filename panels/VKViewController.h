#pragma once

#include "kit/LeftEdgeConstraint.h"
#include "kit/NSLabel.h"
#include "kit/VKNavigationBackButton.h"
#include "kit/VKNavigationButtonItem.h"
#include "kit/VNKTargetItem.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class VKNavigationController;
class VKViewController;

// Told when a page is about to be shown and when it has gone; both optional.
class VKViewControllerDelegate {
public:
    virtual ~VKViewControllerDelegate() = default;
    virtual void viewControllerWillAppear(VKViewController* page) { (void)page; }
    virtual void viewControllerDidDisappear(VKViewController* page) { (void)page; }
};

// A page of the main window's navigation: a root view, a title with its own title label, a back button
// of its own (placed nowhere by the page), optional bar buttons and an optional back action. The page owns
// its root view (and deletes it with itself) wherever the navigation shows it; a new root view replaces and
// deletes the old one.
class VKViewController : public QObject {
    Q_OBJECT
public:
    explicit VKViewController(QObject* parent = nullptr);
    ~VKViewController() override;

    QWidget* view() const { return m_view; }
    void setView(QWidget* view);
    QString title() const { return m_title; }
    // A null title is stored as the empty text; the title label shows it.
    void setTitle(const QString& title);
    NSLabel* label() const { return m_label; }

    VKViewControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(VKViewControllerDelegate* delegate) { m_delegate = delegate; }

    QWidget* centerView() const { return m_centerView; }
    void setCenterView(QWidget* view) { m_centerView = view; }
    // The centre view when there is one, else the title label.
    QWidget* navigationCenterView() const;

    // Bar buttons: setting one takes the current one out of its bar and drops it; the new one is not
    // placed anywhere.
    VKNavigationButtonItem* leftButton() const { return m_leftButton; }
    void setLeftButton(VKNavigationButtonItem* button);
    VKNavigationButtonItem* rightButton() const { return m_rightButton; }
    void setRightButton(VKNavigationButtonItem* button);
    VKNavigationBackButton* back() const { return m_back; }

    // The horizontal place of the page's view that the navigation sets as it moves pages; none unless the
    // page gives one.
    LeftEdgeConstraint* leftConstraint() const { return m_leftConstraint.get(); }
    void setLeftConstraint(std::unique_ptr<LeftEdgeConstraint> constraint) {
        m_leftConstraint = std::move(constraint);
    }

    const VNKTargetItem& backAction() const { return m_backAction; }
    void setBackAction(const VNKTargetItem& action) { m_backAction = action; }

    bool encrypted = false;

    // The root view's height; 0 without one.
    float size() const;

    // Hooks of the navigation: just before the page's transition starts, and when the navigation drops
    // the page from its stack.
    virtual void willAppear() {}
    virtual void willRemoveFromNavigationController(VKNavigationController* navigation) { (void)navigation; }

signals:
    void titleChanged();

private:
    static void replaceButton(QPointer<VKNavigationButtonItem>& slot, VKNavigationButtonItem* button);

    QPointer<QWidget> m_view;
    QString m_title;
    QPointer<NSLabel> m_label;
    VKViewControllerDelegate* m_delegate = nullptr;
    QPointer<QWidget> m_centerView;
    QPointer<VKNavigationButtonItem> m_leftButton;
    QPointer<VKNavigationButtonItem> m_rightButton;
    QPointer<VKNavigationBackButton> m_back;
    std::unique_ptr<LeftEdgeConstraint> m_leftConstraint;
    VNKTargetItem m_backAction;
};
