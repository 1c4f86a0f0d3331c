// The navigation bar's views: its background, the back arrow, the bar buttons and a page's left constraint.
#include "KitTestSupport.h"
#include "kit/LeftEdgeConstraint.h"
#include "kit/VKNavBarBackground.h"
#include "kit/VKNavigationBackButton.h"
#include "kit/VKNavigationButtonItem.h"
#include "kit/ViewAnimation.h"

#include <QApplication>
#include <QEnterEvent>
#include <QPainter>

#include <gtest/gtest.h>

using KitTestSupport::render;
using KitTestSupport::sendMouse;

namespace {

// The named image drawn into the rectangle of a canvas of the widget's size.
QImage expected(const QSize& size, const QString& name, const QRectF& rect) {
    // Same format and same transparent start as the canvas in KitTestSupport::render, so that the
    // two images can be compared for equality.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    KitImage::named(name).drawInRect(painter, rect);
    return image;
}

TEST(NavigationBarViews, BackgroundStretchesItsImageOverTheBar) {
    VKNavBarBackground bar(QRect(0, 0, 600, 42));
    EXPECT_EQ(bar.geometry(), QRect(0, 0, 600, 42));
    const QImage shown = render(&bar);
    EXPECT_EQ(shown, expected(bar.size(), "navbar-background", bar.rect()));
    bar.hideBackground = true;
    EXPECT_EQ(render(&bar), shown) << "the flag leaves the image";
    KitTestSupport::savePicture(&bar, "navbar-background");
}

// The arrow shows its pressed image only while the button is held and the pointer is inside. A tap
// needs the release inside as well, but not at the point of the press.
TEST(NavigationBarViews, BackArrowShowsThePressOnlyWhileThePointerIsOverIt) {
    VKNavigationBackButton back;
    EXPECT_EQ(back.geometry(), QRect(0, 0, 44, 44));
    int taps = 0;
    QObject owner;
    back.setTapaction(VNKTargetItem(&owner, [&](const QVariant&) { ++taps; }));
    const QRectF place(0, 0, 44, 44);
    const QImage normal = expected(back.size(), "navbar-icon-back", place);
    const QImage pressed = expected(back.size(), "navbar-icon-back-down", place);
    // If both names gave the same picture, the comparisons below would pass without telling the
    // states apart.
    ASSERT_NE(normal, pressed);
    EXPECT_EQ(render(&back), normal);

    sendMouse(&back, QEvent::MouseButtonPress, {20, 20});
    EXPECT_TRUE(back.isHighlighted());
    EXPECT_EQ(render(&back), pressed);
    KitTestSupport::savePicture(&back, "navbar-back-pressed");
    // The button is 44 wide, so x = 60 is outside: the normal image returns although the mouse
    // button is still held.
    sendMouse(&back, QEvent::MouseMove, {60, 20});
    EXPECT_FALSE(back.isMouseInView());
    EXPECT_EQ(render(&back), normal);
    sendMouse(&back, QEvent::MouseButtonRelease, {60, 20});
    EXPECT_EQ(taps, 0) << "released outside";

    KitTestSupport::click(&back, {10, 10}, {30, 30});
    EXPECT_FALSE(back.isHighlighted());
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(render(&back), normal);

    // Hovering alone shows no press.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), back.mapToGlobal(QPointF(5, 5)));
    // Sent by hand because no real pointer is involved; without a press it sets only the pointer
    // state.
    QApplication::sendEvent(&back, &enter);
    EXPECT_TRUE(back.isMouseInView());
    EXPECT_EQ(render(&back), normal);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&back, &leave);
    EXPECT_FALSE(back.isMouseInView());

    // An empty item takes the action away, so the full click that follows leaves the count at 1.
    back.setTapaction(VNKTargetItem());
    KitTestSupport::click(&back, {10, 10}, {10, 10});
    EXPECT_EQ(taps, 1);
}

// A copy carries the text, geometry, offset and enabled state, but no parent.
TEST(NavigationBarViews, BarButtonsAndTheirCopies) {
    VKNavigationButtonItem* edit = VKNavigationButtonItem::buttonWithTitle("Edit");
    edit->setGeometry(10, 5, 60, 30);
    edit->offset = QPoint(3, -2);
    edit->setEnabled(false);
    // The copy has no parent widget that would delete it, so the test owns it.
    std::unique_ptr<VKNavigationButtonItem> copy(edit->copy());
    EXPECT_EQ(copy->text(), "Edit");
    EXPECT_EQ(copy->geometry(), QRect(10, 5, 60, 30));
    EXPECT_EQ(copy->offset, QPoint(3, -2));
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_EQ(copy->parentWidget(), nullptr);
    // The copy is a widget of its own and outlives the original.
    delete edit;

    const VKNavigationButtonItem arrow(KitImage::named("navbar-icon-back"));
    EXPECT_FALSE(arrow.icon().isNull());
    // The icon size comes from the image, which is drawn at its full 44 by 44.
    EXPECT_EQ(arrow.iconSize(), QSize(44, 44));
    EXPECT_TRUE(arrow.text().isEmpty());
}

// The constant is the x position of the view; y, width and height stay as they were. Setting it
// moves the view at once, while animating it leaves the move to the animation group.
TEST(NavigationBarViews, LeftConstraintPlacesItsViewAtOnceOrWithAnAnimation) {
    QWidget superview;
    superview.resize(400, 300);
    auto* view = new QWidget(&superview);
    view->setGeometry(5, 12, 100, 50);
    LeftEdgeConstraint constraint(view, 5);
    constraint.setConstant(-400);
    EXPECT_EQ(view->geometry(), QRect(-400, 12, 100, 50));

    ViewAnimation animation;
    constraint.animateConstant(animation, 0);
    // The constant takes the target value immediately, before the view has moved, so code that
    // reads it during an animation gets the end position.
    EXPECT_EQ(constraint.constant(), 0);
    EXPECT_EQ(view->x(), -400) << "the view moves with the group";
    // Runs the group, which brings the view from -400 to 0.
    animation.runNow();
    EXPECT_EQ(view->geometry(), QRect(0, 12, 100, 50));

    // The constraint may outlive its view. It then reports a null view, and setting the constant
    // only stores the number.
    delete view;
    constraint.setConstant(20);
    EXPECT_EQ(constraint.view(), nullptr);
    EXPECT_EQ(constraint.constant(), 20);
}

} // namespace
