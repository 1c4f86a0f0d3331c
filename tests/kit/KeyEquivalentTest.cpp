// Key equivalents: a key pressed in a window reaches the kit button whose equivalent it is.
#include "kit/KeyEquivalentFilter.h"
#include "kit/VNKButton.h"
#include "kit/VirtualKeyCodes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

class Counter : public QObject {
public:
    void act() { ++actions; }
    int actions = 0;
};

void press(QWidget* receiver, int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(receiver, &event);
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
    KeyEquivalentFilter::install(&window);
    window.show();

    press(field, Qt::Key_Return);
    EXPECT_EQ(counter.actions, 1);
    press(field, Qt::Key_Escape);
    EXPECT_EQ(counter.actions, 1);
    row->hide();
    press(field, Qt::Key_Return);
    EXPECT_EQ(counter.actions, 1);
    row->show();
    button->setKeyEquivalentCode(0);
    press(field, Qt::Key_Return);
    EXPECT_EQ(counter.actions, 1);
}

TEST(KeyEquivalent, CodesMapBothWays) {
    EXPECT_EQ(VirtualKeyCodes::qtKey(53), Qt::Key_Escape);
    EXPECT_EQ(VirtualKeyCodes::qtKey(0), Qt::Key_A);
    EXPECT_EQ(VirtualKeyCodes::qtKey(10), std::nullopt);
    for (int code = 0; code < 128; ++code) {
        if (const std::optional<int> key = VirtualKeyCodes::qtKey(code)) {
            EXPECT_EQ(VirtualKeyCodes::virtualKeyCode(*key), code);
        }
    }
}

} // namespace
