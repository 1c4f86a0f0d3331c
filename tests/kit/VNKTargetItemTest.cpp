// Action objects: what they send, and that a gone target receives nothing.
#include "kit/VNKTargetItem.h"

#include <QObject>

#include <gtest/gtest.h>

namespace {

// As a QObject it can be watched by the item, so a plain pointer is enough to notice its end.
class Receiver : public QObject {
public:
    void tapped() { ++taps; }
    void tappedWith(int index) { indexes.push_back(index); }
    void tappedWithObject(const QVariant& object) { objects.push_back(object); }
    int taps = 0;
    std::vector<int> indexes;
    std::vector<QVariant> objects;
};

// Not a QObject, so it is handed over in a shared_ptr, through which its end can be noticed.
struct PlainReceiver {
    void tapped() { ++taps; }
    int taps = 0;
};

TEST(VNKTargetItem, SendsTheSelectorWithOrWithoutItsObject) {
    Receiver receiver;
    VNKTargetItem::itemWithTarget(&receiver, &Receiver::tapped).performAction();
    EXPECT_EQ(receiver.taps, 1);

    VNKTargetItem withIndex = VNKTargetItem::itemWithTarget(&receiver, &Receiver::tappedWith, QVariant(3));
    withIndex.performAction();
    // The object belongs to the item and can be replaced between sends. The stored variant reaches
    // the method as an int: first 3, then 5.
    withIndex.setObject(5);
    withIndex.performAction();
    EXPECT_EQ(receiver.indexes, (std::vector<int>{3, 5}));

    // An invalid variant is still an object to send: the method is called with it, and so two
    // calls are counted.
    VNKTargetItem::itemWithTarget(&receiver, &Receiver::tappedWithObject, QVariant()).performAction();
    VNKTargetItem::itemWithTarget(&receiver, &Receiver::tappedWithObject, QVariant("row")).performAction();
    ASSERT_EQ(receiver.objects.size(), 2u);
    EXPECT_FALSE(receiver.objects[0].isValid());
    EXPECT_EQ(receiver.objects[1].toString(), "row");
}

TEST(VNKTargetItem, DoesNothingOnceItsTargetIsGone) {
    auto receiver = std::make_unique<Receiver>();
    const VNKTargetItem item = VNKTargetItem::itemWithTarget(receiver.get(), &Receiver::tapped);
    EXPECT_TRUE(item.hasTarget());
    receiver.reset();
    EXPECT_FALSE(item.hasTarget());
    item.performAction(); // would touch freed memory under the sanitizer

    auto shared = std::make_shared<PlainReceiver>();
    const VNKTargetItem plain = VNKTargetItem::itemWithTarget(shared, &PlainReceiver::tapped);
    plain.performAction();
    EXPECT_EQ(shared->taps, 1);
    // This is the last owner, since the item does not keep its target alive. The second send must
    // then reach nothing.
    shared.reset();
    plain.performAction();
    EXPECT_FALSE(plain.hasTarget());

    // An item without target or method can be performed as well, with no effect.
    VNKTargetItem().performAction();
    EXPECT_TRUE(VNKTargetItem().isNull());
}

} // namespace
