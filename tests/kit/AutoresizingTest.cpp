#include "kit/Autoresizing.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace Autoresizing;

namespace {

struct ResizeCase {
    const char* what;
    QRect frame;
    int mask;
    QRect expected;
};

} // namespace

// The superview grows from 400 x 300 to 500 x 360.
TEST(Autoresizing, EachMaskMovesOrStretchesTheRightParts) {
    const ResizeCase cases[] = {
        {"fixed", {10, 10, 50, 20}, NotSizable, {10, 10, 50, 20}},
        {"fills", {0, 0, 400, 300}, WidthSizable | HeightSizable, {0, 0, 500, 360}},
        {"keeps margins while filling", {10, 64, 380, 236}, WidthSizable | HeightSizable, {10, 64, 480, 296}},
        {"pinned to the right edge", {356, 7, 44, 28}, FlexibleLeftMargin, {456, 7, 44, 28}},
        {"pinned to the left edge", {69, 7, 44, 28}, FlexibleRightMargin, {69, 7, 44, 28}},
        {"centred title keeps both margins", {200, 12, 0, 18}, WidthSizable, {200, 12, 100, 18}},
        // A zero right margin takes no share: the width takes all.
        {"width and right margin",
         {250, 0, 150, 300},
         WidthSizable | FlexibleRightMargin | HeightSizable,
         {250, 0, 250, 360}},
        // Both margins flexible: the view keeps its size and its relative place.
        {"floats in the middle",
         {100, 100, 200, 100},
         FlexibleLeftMargin | FlexibleRightMargin,
         {150, 100, 200, 100}},
        {"pinned to the bottom", {0, 280, 400, 20}, FlexibleTopMargin | WidthSizable, {0, 340, 500, 20}},
    };
    for (const ResizeCase& c : cases)
        EXPECT_EQ(resized(c.frame, QSize(400, 300), QSize(500, 360), c.mask), c.expected) << c.what;
}

TEST(Autoresizing, ShrinkingNeverMakesANegativeSize) {
    EXPECT_EQ(resized({10, 10, 20, 20}, {100, 100}, {0, 0}, WidthSizable | HeightSizable),
              QRect(10, 10, 0, 0));
}

// A hidden superview gets its resize event only when it is shown, and then without its old size; the
// rule must still apply the whole change, once, also after an owner moved the view.
TEST(Autoresizing, FollowsAHiddenSuperviewAndAnOwnersNewFrame) {
    QWidget superview;
    superview.resize(400, 300);
    auto* right = new QWidget(&superview);
    setFrame(right, {356, 7, 44, 28}, FlexibleLeftMargin);
    auto* filler = new QWidget(&superview);
    setFrame(filler, {0, 0, 400, 300}, WidthSizable | HeightSizable);

    superview.resize(600, 400);
    setFrame(filler, {250, 0, 350, 400}, WidthSizable | HeightSizable);
    superview.show();
    EXPECT_EQ(right->geometry(), QRect(556, 7, 44, 28));
    EXPECT_EQ(filler->geometry(), QRect(250, 0, 350, 400));

    superview.resize(700, 400);
    EXPECT_EQ(right->geometry(), QRect(656, 7, 44, 28));
    EXPECT_EQ(filler->geometry(), QRect(250, 0, 450, 400));
}
