// Key equivalents: a key pressed in a window reaches the kit button whose equivalent it is.
#include "kit/VNKButton.h"
#include "kit/VirtualKeyCodes.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The class needs no Q_OBJECT macro, since act is handed over as a member function pointer and not
// looked up by name.
class Counter : public QObject {
public:
    void act() { ++actions; }
    int actions = 0;
};

// A shown window whose text field has the focus, as a user types into it.
void showWithFocus(QWidget& window, QLineEdit* field) {
    window.show();
    window.activateWindow();
    // A failed ASSERT leaves this helper alone, without focus on the field; the calling test goes
    // on.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
}

TEST(KeyEquivalent, ReachesTheButtonUnlessAViewAboveItIsHidden) {
    QWidget window;
    auto* row = new QWidget(&window);
    auto* field = new QLineEdit(&window);
    auto* button = new VNKButton(row);
    Counter counter;
    button->setTapaction(VNKTargetItem::itemWithTarget(&counter, &Counter::act));
    button->setKeyEquivalentCode(36); // return
    button->setButtonEnabled(false);  // still performed
    showWithFocus(window, field);

    // The key goes to the native window and not to the button, so it is dispatched as a typed key
    // is, with the text field in focus. The window handle exists because the window was shown
    // first.
    QTest::keyClick(window.windowHandle(), Qt::Key_Return);
    EXPECT_EQ(counter.actions, 1);
    // A key that is not the equivalent must leave the count alone.
    QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(counter.actions, 1);
    // The button itself isn't hidden here, just its parent, so a check of the button's own hidden
    // flag would not be enough.
    row->hide();
    QTest::keyClick(window.windowHandle(), Qt::Key_Return);
    EXPECT_EQ(counter.actions, 1);
    // The row is visible again, so the count that stays at 1 below is due to the cleared code and
    // not to hiding.
    row->show();
    button->setKeyEquivalentCode(0);
    QTest::keyClick(window.windowHandle(), Qt::Key_Return);
    EXPECT_EQ(counter.actions, 1);
}

// A dialog is a child of the window as an object but a window of its own on screen. A search
// through all of the window's children would therefore reach the dialog's button as well, and both
// buttons here have the same key.
TEST(KeyEquivalent, ADialogsButtonsAreItsOwn) {
    QWidget window;
    auto* field = new QLineEdit(&window);
    // Made first, so that the dialog's button comes first among the window's children.
    auto* dialog = new QDialog(&window);
    auto* dialogField = new QLineEdit(dialog);
    auto* dialogButton = new VNKButton(dialog);
    auto* button = new VNKButton(&window);
    Counter inWindow;
    Counter inDialog;
    button->setTapaction(VNKTargetItem::itemWithTarget(&inWindow, &Counter::act));
    dialogButton->setTapaction(VNKTargetItem::itemWithTarget(&inDialog, &Counter::act));
    button->setKeyEquivalentCode(53); // escape
    dialogButton->setKeyEquivalentCode(53);
    // Both shown, the window in front.
    showWithFocus(*dialog, dialogField);
    showWithFocus(window, field);

    // The dialog is open too, yet its count must stay at 0.
    QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(inWindow.actions, 1);
    EXPECT_EQ(inDialog.actions, 0);
    showWithFocus(*dialog, dialogField);
    QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(inWindow.actions, 1);
    EXPECT_EQ(inDialog.actions, 1);
    // A QDialog closes on an Escape that reaches it, so one still visible shows that the button
    // consumed the key.
    EXPECT_TRUE(dialog->isVisible()) << "the key ended at the button";
}

// Code 0 is a real key here, and a code without a key, such as 10, gives no value.
TEST(KeyEquivalent, CodesMapBothWays) {
    EXPECT_EQ(VirtualKeyCodes::qtKey(53), Qt::Key_Escape);
    EXPECT_EQ(VirtualKeyCodes::qtKey(0), Qt::Key_A);
    EXPECT_EQ(VirtualKeyCodes::qtKey(10), std::nullopt);
    // Every code that has a key must come back from it: 53 gives Escape and Escape gives 53. Two
    // codes mapped to one key would fail, since the way back can give just one of them.
    for (int code = 0; code < 128; ++code) {
        if (const std::optional<int> key = VirtualKeyCodes::qtKey(code)) {
            EXPECT_EQ(VirtualKeyCodes::virtualKeyCode(*key), code);
        }
    }
}

} // namespace
