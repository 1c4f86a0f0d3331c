// The page base: its root view, title and bar buttons.
#include "panels/VKViewController.h"

#include "kit/NSViewColored.h"

#include <gtest/gtest.h>

namespace {

TEST(VKViewController, AFreshPageHasAnEmptyRootViewAndShowsItsLabel) {
    VKViewController page;
    // A page has a root view from construction on, before setView is called; it starts with no
    // size of its own.
    ASSERT_NE(page.view(), nullptr);
    EXPECT_EQ(page.view()->size(), QSize(0, 0));
    EXPECT_EQ(page.navigationCenterView(), page.label());
    EXPECT_EQ(page.label()->height(), 44);
    ASSERT_NE(page.back(), nullptr);
    EXPECT_EQ(page.back()->geometry(), QRect(0, 0, 44, 44));
    EXPECT_EQ(page.back()->parentWidget(), nullptr) << "the page places its back button nowhere";
    EXPECT_EQ(page.leftConstraint(), nullptr);
    // Until a center view is set, the label fills that place; afterwards navigationCenterView()
    // returns the given widget instead.
    QWidget center;
    page.setCenterView(&center);
    EXPECT_EQ(page.navigationCenterView(), &center);
}

TEST(VKViewController, ANullTitleIsEmpty) {
    VKViewController page;
    page.setTitle("Server");
    EXPECT_EQ(page.label()->text(), "Server");
    page.setTitle(QString());
    // Qt compares a null string and an empty one as equal, so only isNull() shows that the null
    // title was turned into an empty one.
    EXPECT_FALSE(page.title().isNull());
    EXPECT_EQ(page.title(), "");
    EXPECT_EQ(page.label()->text(), "");
}

TEST(VKViewController, OwnsItsRootViewAndMeasuresIt) {
    QPointer<QWidget> first;
    QPointer<QWidget> second;
    {
        VKViewController page;
        first = page.view();
        auto* view = new QWidget;
        view->resize(320, 480);
        page.setView(view);
        second = view;
        // The page deletes the view it gives up, and a QPointer turns null when its object is
        // destroyed.
        EXPECT_TRUE(first.isNull());
        // size() is the height of the root view: 480 of 320 by 480, and 0 without a view.
        EXPECT_FLOAT_EQ(page.size(), 480.0f);
        QWidget navigation;
        // Even with a parent outside the page, the view is deleted by the page when it is
        // replaced.
        view->setParent(&navigation);
        page.setView(nullptr);
        EXPECT_FLOAT_EQ(page.size(), 0.0f);
        EXPECT_TRUE(second.isNull());
        page.setView(new QWidget);
        second = page.view();
    }
    EXPECT_TRUE(second.isNull());
}

TEST(VKViewController, ANewBarButtonTakesTheOldOneOutOfItsBar) {
    VKViewController page;
    QWidget bar;
    // The button starts as a child of the bar. Replacing it detaches it without deleting it, since
    // its parent is read afterwards.
    auto* old = new VKNavigationButtonItem("Edit", &bar);
    page.setRightButton(old);
    page.setRightButton(new VKNavigationButtonItem("Done"));
    EXPECT_EQ(old->parentWidget(), nullptr);
    EXPECT_NE(page.rightButton(), old);
}

} // namespace
