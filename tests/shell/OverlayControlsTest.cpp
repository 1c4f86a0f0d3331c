// The pieces of the overlays on their own: the shake's path, the display-mode control, and the passcode
// prompt's keys and dots.
#include "TestSupport.h"
#include "platform/UserDefaults.h"
#include "shell/AppEnvironment.h"
#include "shell/OrvixViewController.h"
#include "shell/PasscodeController.h"
#include "shell/ServerManager.h"
#include "shell/ServerSettingsSegmentedControl.h"
#include "shell/ShakeAnimation.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

// Progress measures distance along the path, not the number of offsets passed. For the passcode,
// 60/320 is 20 out plus 40 across, so the view has gone from -20 to 20. At 300/320 all seven
// crossings are done and the last 20 points lead home. Progress past 1 stays at the end.
TEST(Shake, RunsThroughItsOffsetsAtAnEvenPaceAndEndsWhereItStarted) {
    const QList<qreal> passcode = ShakeAnimation::passcodeOffsets();
    const QList<qreal> field = ShakeAnimation::fieldOffsets();
    // The passcode's path is 320 points long: 20 out, seven times 40 across, 20 back.
    const struct {
        // A reference is enough, since both lists outlive the table.
        const QList<qreal>& offsets;
        qreal progress;
        qreal offset;
    } cases[] = {
        {passcode, 0, 0},
        {passcode, 10 / 320.0, -10},
        {passcode, 20 / 320.0, -20},
        {passcode, 40 / 320.0, 0},
        {passcode, 60 / 320.0, 20},
        {passcode, 300 / 320.0, 20},
        {passcode, 1, 0},
        {passcode, 2, 0},
        {field, 10 / 80.0, -10},
        {field, 30 / 80.0, 10},
        {field, 46 / 80.0, -6},
        {field, 76 / 80.0, 4},
        {field, 1, 0},
    };
    for (const auto& example : cases)
        EXPECT_NEAR(ShakeAnimation::offsetAt(example.offsets, example.progress), example.offset, 1e-9)
            << example.progress;
    // Eight turning points make nine legs: the start and the end at zero are not in the list.
    EXPECT_EQ(passcode.size(), 8);
}

// The shake's own clock is stopped and set by hand, so that no frame depends on the machine's speed.
TEST(Shake, MovesTheViewAlongItsPathAndLeavesItWhereItStood) {
    QWidget parent;
    auto* view = new QWidget(&parent);
    view->move(50, 7);
    ShakeAnimation::shake(view, ShakeAnimation::fieldOffsets());
    ASSERT_EQ(ShakeAnimation::shakingOffsets(view), ShakeAnimation::fieldOffsets());
    // The running animation is a child of the view it shakes, which is how the test gets hold of
    // it.
    auto* clock = view->findChild<QVariantAnimation*>();
    ASSERT_NE(clock, nullptr);
    clock->pause();
    // Multiplying first matters: 10 / 80 by itself is zero in integers. An eighth of the way is
    // offset -10, so x goes from 50 to 40.
    clock->setCurrentTime(ShakeAnimation::milliseconds * 10 / 80);
    EXPECT_EQ(view->pos(), QPoint(40, 7));
    clock->setCurrentTime(ShakeAnimation::milliseconds * 30 / 80);
    EXPECT_EQ(view->pos(), QPoint(60, 7));

    // A new shake replaces the one under way, from where the view stood.
    ShakeAnimation::shake(view, ShakeAnimation::passcodeOffsets());
    // Back at 50, not 60: the second shake must not take the displaced position for the view's
    // place, or the view would end up 10 points off.
    EXPECT_EQ(view->pos(), QPoint(50, 7));
    EXPECT_EQ(ShakeAnimation::shakingOffsets(view), ShakeAnimation::passcodeOffsets());
    // The offsets come back empty once the shake has ended.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !ShakeAnimation::shakingOffsets(view); }));
    EXPECT_EQ(view->pos(), QPoint(50, 7));
}

// Sends a press and a release at the same point, in the view's own coordinates. The events go
// straight to the view with no hit testing, so a point outside it still arrives and the view has
// to judge it.
void release(QWidget* view, qreal x, qreal y = 20) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(x, y), view->mapToGlobal(QPointF(x, y)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(x, y), view->mapToGlobal(QPointF(x, y)),
                   Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &up);
}

// A third of 166 is 55.33, so 55 is still the first segment and 56 the second; the next edge is at
// 110.67. With two segments in 114 the edge is exactly 57, and that point counts to the left.
TEST(DisplayModeControl, PicksThePositionUnderThePointer) {
    const struct {
        qreal x;
        int width;
        int segments;
        int position;
    } cases[] = {
        {10, 166, 3, 0},  {55, 166, 3, 0}, {56, 166, 3, 1}, {110, 166, 3, 1}, {111, 166, 3, 2},
        {165, 166, 3, 2}, {57, 114, 2, 0}, {58, 114, 2, 1}, {113, 114, 2, 1}, {150, 166, 2, 1},
    };
    for (const auto& example : cases)
        EXPECT_EQ(ServerSettingsSegmentedControl::positionAt(example.x, example.width, example.segments),
                  example.position)
            << example.x << " of " << example.width;
}

TEST(DisplayModeControl, AClickActsOnlyWhenEnabledAndReleasedInside) {
    ServerSettingsSegmentedControl control(166);
    control.setSegments(3);
    NSLabel size;
    size.setText("before");
    control.setSizeLabel(&size);
    int taps = 0;
    // Counts the actions, so that a click that changes nothing can be told from one that picks the
    // same position again.
    control.setTapaction(VNKTargetItem(&control, [&](const QVariant&) { ++taps; }));

    release(&control, 150);
    EXPECT_EQ(control.selectedIndex(), 2);
    EXPECT_EQ(size.text(), "Large");
    release(&control, 80);
    EXPECT_EQ(size.text(), "Small");
    // Off is named too, not left with the size before.
    release(&control, 10);
    EXPECT_EQ(control.selectedIndex(), 0);
    EXPECT_EQ(size.text(), "Off");
    EXPECT_EQ(taps, 3);

    // Released far outside: neither the index nor the tap count may move. The click after it is
    // inside, but on a disabled control.
    release(&control, 400);
    control.setEnabled(false);
    release(&control, 150);
    EXPECT_EQ(control.selectedIndex(), 0);
    EXPECT_EQ(taps, 3);
    // The shown state is applied again all the same: only the off picture, once the animation is over.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return control.scales() == (std::array<qreal, 3>{1, 0, 0}); }));
}

// Builds a whole main controller to reach its shared passcode prompt. The defaults are declared
// before the controller, so they are destroyed after it and the pointer in the environment stays
// valid for the controller's whole life.
class PasscodeKeys : public testing::Test {
protected:
    PasscodeKeys() : defaults(TestSupport::freshFolder("passcode-keys") + "/defaults.json") {
        AppEnvironment environment;
        environment.defaults = &defaults;
        controller = std::make_unique<OrvixViewController>(environment);
    }

    PasscodeController& prompts() { return controller->serverManager()->sharedPasscodeController(); }

    // Delivered to the dots view directly, so the test needs neither a visible window nor keyboard
    // focus.
    void press(Qt::Key key, const QString& text) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(prompts().dotsView(), &event);
    }

    // Reads the dots from the pictures on show, not from the passcode, so that a display lagging
    // behind the stored digits is noticed. Two digits entered read as "**...".
    QString dots() {
        QString shown;
        for (int i = 0; i < PasscodeController::passcodeLength; ++i)
            shown += prompts().digit(i)->image().name() == "passcode-dot-on" ? "*" : ".";
        return shown;
    }

    UserDefaults defaults;
    std::unique_ptr<OrvixViewController> controller;
};

// The first digit wins and the characters around it are skipped. Digits of other scripts do not
// count, although Unicode classes them as digits too.
TEST_F(PasscodeKeys, TheDigitOfAKeyIsItsFirstDigitBetweenOtherCharacters) {
    const struct {
        QString text;
        std::optional<int> digit;
    } cases[] = {
        {"5", 5},
        {"5a", 5},
        {"a5", 5},
        {"a5b", 5},
        {"12", 1},
        {"1a2", 1},
        {"", std::nullopt},
        {"a", std::nullopt},
        {QString(QChar(127)), std::nullopt},
        {"٣", std::nullopt},
    };
    for (const auto& example : cases)
        EXPECT_EQ(PasscodeController::digitOfKeyText(example.text), example.digit)
            << example.text.toStdString();
}

TEST_F(PasscodeKeys, DigitsFillTheDotsAndTheDeleteKeysEmptyThem) {
    EXPECT_EQ(dots(), ".....");
    // Deleting with nothing entered must leave the prompt as it is.
    press(Qt::Key_Backspace, "\b");
    EXPECT_EQ(dots(), ".....");
    press(Qt::Key_1, "1");
    // The text decides, not the key code: this press of A enters 2, while the next one, with no
    // digit in its text, enters nothing.
    press(Qt::Key_A, "x2y");
    press(Qt::Key_A, "a");
    press(Qt::Key_3, "3");
    EXPECT_EQ(prompts().passcode(), "123");
    EXPECT_EQ(dots(), "***..");

    press(Qt::Key_Backspace, "\b");
    EXPECT_EQ(prompts().passcode(), "12");
    EXPECT_EQ(dots(), "**...");
    // Besides backspace, the character 127 and the forward delete key remove digits as well;
    // together they clear the two that are left.
    press(Qt::Key_unknown, QString(QChar(127)));
    press(Qt::Key_Delete, QString(QChar(0xF728)));
    EXPECT_EQ(dots(), ".....");

    // Five digits are the whole code; a sixth changes nothing.
    for (const char* digit : {"9", "8", "7", "6", "5", "4"})
        press(Qt::Key_0, digit);
    EXPECT_EQ(prompts().passcode(), "98765");
    EXPECT_EQ(dots(), "*****");
    // Reset has to clear both the stored digits and the pictures, hence the two checks.
    prompts().reset();
    EXPECT_EQ(dots(), ".....");
    EXPECT_TRUE(prompts().passcode().isEmpty());
}

} // namespace
