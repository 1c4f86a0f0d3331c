// The kit's button: when a click acts, which image each state shows, and where the title goes.
#include "kit/VNKButton.h"

#include "GermanEntriesCheck.h"
#include "KitTestSupport.h"
#include "kit/InterfaceFonts.h"
#include "kit/NSViewColored.h"

#include <QAccessible>
#include <QEvent>

#include <gtest/gtest.h>

namespace {

using Shown = VNKButton::ShownImage;

// Has no Q_OBJECT macro and needs none, because the action is bound through a member function
// pointer and not through a signal or slot name.
class Counter : public QObject {
public:
    void act() { ++actions; }
    int actions = 0;
};

// The button keeps an action that points at the counter, so the counter is declared first: members
// are destroyed in reverse order, and the button goes while its target still exists. No alternate
// image is set here, which decides how a pressed button looks in the tests that use this fixture.
struct Tapped {
    Counter counter;
    VNKButton button;
    Tapped() {
        button.resize(44, 28);
        button.setImage(KitImage::named("stats-dark-tab"));
        button.setTapaction(VNKTargetItem::itemWithTarget(&counter, &Counter::act));
    }
};

TEST(VNKButton, ActsOnlyWhenTheClickEndsInside) {
    using KitTestSupport::sendMouse;
    // Press and release are at different points, both within the 44 x 28 button, so a click need
    // not end where it began.
    Tapped inside;
    KitTestSupport::click(&inside.button, {10, 10}, {30, 20});
    EXPECT_EQ(inside.counter.actions, 1);

    // x = 60 lies beyond the width of 44, so the release ends outside. It must drop the pressed
    // look as well as skip the action.
    Tapped outside;
    KitTestSupport::click(&outside.button, {10, 10}, {60, 10});
    EXPECT_EQ(outside.counter.actions, 0);
    EXPECT_FALSE(outside.button.isHighlighted());

    // One press that leaves the button and returns before the release. The events are sent one by
    // one because the look is checked between them.
    Tapped back;
    sendMouse(&back.button, QEvent::MouseButtonPress, {10, 10});
    sendMouse(&back.button, QEvent::MouseMove, {60, 10});
    EXPECT_EQ(back.button.appearance().image, Shown::Normal); // left: no longer pressed
    // Without an alternate image a pressed button shows its normal image at half alpha, so 0.5 is
    // the sign here that the press is on again.
    sendMouse(&back.button, QEvent::MouseMove, {20, 10});
    EXPECT_EQ(back.button.appearance().alpha, 0.5); // back inside: pressed again
    sendMouse(&back.button, QEvent::MouseButtonRelease, {20, 10});
    EXPECT_EQ(back.counter.actions, 1);

    Tapped disabled;
    disabled.button.setButtonEnabled(false);
    KitTestSupport::click(&disabled.button, {10, 10}, {10, 10});
    EXPECT_EQ(disabled.counter.actions, 0);
}

TEST(VNKButton, IsAnAccessiblePushButtonThatPressPerforms) {
    Tapped tapped;
    tapped.button.setTitle("Connect");
    // The interface is fetched once and asked again after each change, so the name has to be read
    // from the button at the time of the question. Qt keeps and frees the interface; the test must
    // not delete it.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&tapped.button);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Connect");
    // A custom label takes precedence over the title, which stays set underneath.
    tapped.button.setAccessibilityLabelCustom("Connect to the server");
    EXPECT_EQ(accessible->text(QAccessible::Name), "Connect to the server");

    QAccessibleActionInterface* actions = accessible->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // Disabling stops a mouse click, as the test above shows, but not the accessible press: the
    // counter still goes from 0 to 1.
    tapped.button.setButtonEnabled(false); // pressed all the same
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(tapped.counter.actions, 1);
}

TEST(VNKButton, ImageOfEachState) {
    // The six flags are listed in the order in which the rows below give them, so a flag added
    // here must be added at the same place in each row.
    struct Case {
        const char* what;
        bool stretchable, enabled, pressed, selected, selectedDisabledAlternate, hasAlternate;
        Shown image;
        qreal alpha;
    };
    // When plain, a disabled button ignores press and selection and shows its normal image at 0.5.
    // When enabled, a press beats selection, unless selectedDisabledAlternate keeps the selected
    // image. A stretchable button differs twice: pressed without an alternate it shows no image at
    // all, and disabled it keeps the image of its state and just drops to 0.5.
    const Case cases[] = {
        {"plain", false, true, false, false, false, true, Shown::Normal, 1.0},
        {"plain pressed", false, true, true, false, false, true, Shown::Alternate, 1.0},
        {"plain pressed, no alternate", false, true, true, false, false, false, Shown::Normal, 0.5},
        {"plain selected", false, true, false, true, false, true, Shown::Selected, 1.0},
        {"plain disabled, pressed and selected", false, false, true, true, false, true, Shown::Normal, 0.5},
        {"selected pressed", false, true, true, true, false, true, Shown::Alternate, 1.0},
        {"selected pressed, no alternate look", false, true, true, true, true, true, Shown::Selected, 1.0},
        {"stretchable pressed", true, true, true, false, false, true, Shown::Alternate, 1.0},
        {"stretchable pressed, no alternate", true, true, true, false, false, false, Shown::None, 1.0},
        {"stretchable disabled, pressed", true, false, true, false, false, true, Shown::Alternate, 0.5},
        {"stretchable selected", true, true, false, true, false, true, Shown::Selected, 1.0},
    };
    for (const Case& c : cases) {
        // A new button for each row, so that no press or selection carries over from the row
        // before.
        VNKButton button;
        button.resize(44, 28);
        button.setImage(KitImage::named("stats-dark-tab"));
        button.setSelectedImage(KitImage::named("stats-dark-tab-selected"));
        // The normal and selected images are set in every row; the alternate is the one image
        // whose absence is tested.
        if (c.hasAlternate)
            button.setAlternateImage(KitImage::named("stats-dark-tab-down"));
        button.setStretchable(c.stretchable);
        button.setButtonEnabled(c.enabled);
        button.setSelected(c.selected);
        button.setSelectedDisabledAlternate(c.selectedDisabledAlternate);
        // The press comes after the state is set and has no release, so the button is still held
        // down when its appearance is read.
        if (c.pressed)
            KitTestSupport::sendMouse(&button, QEvent::MouseButtonPress, {5, 5});
        const VNKButton::Appearance look = button.appearance();
        EXPECT_EQ(look.image, c.image) << c.what;
        // Comparing floating-point values exactly works because 0.5 and 1.0 both have exact binary
        // forms.
        EXPECT_EQ(look.alpha, c.alpha) << c.what;
    }
}

TEST(VNKButton, TitleIsCentredAndMeasuredAgainAfterAChange) {
    VNKButton button;
    // The margins leave 100 - 10 - 6 = 84 points of width, starting at x = 10. A text height of
    // 15.2 is rounded up to 16; centring that in 29 gives 6.5, and with the offset of 1 the
    // expected y is the whole number 8.
    button.resize(100, 29);
    button.setLeftMargin(10);
    button.setRightMargin(6);
    button.setTextOffset({0, 1});
    // In the button's own coordinates, upwards from its bottom.
    EXPECT_EQ(button.titleRect(15.2), QRectF(10, 8, 84, 16));
    // With the full height in use the rectangle runs from 0 to 29, and neither the text height nor
    // the offset of 1 moves it.
    button.setUseFullHeight(true);
    EXPECT_EQ(button.titleRect(15.2), QRectF(10, 0, 84, 29));
    button.setUseFullHeight(false);

    button.setTitle("24 Hours");
    // The text is measured while painting, so textRect() has a value only after a render.
    KitTestSupport::render(&button);
    const QRectF first = button.textRect();
    EXPECT_FALSE(first.isEmpty());
    // A new font throws the old measurement away: the rectangle stays empty until the next render
    // measures again.
    button.setFont(systemFontOfSize(30));
    EXPECT_TRUE(button.textRect().isEmpty());
    KitTestSupport::render(&button);
    EXPECT_GT(button.textRect().height(), first.height());
    const QRectF before = button.textRect();
    // The font is unchanged, so the old text height still holds and only the position moves.
    // titleRect() counts upwards from the bottom while textRect() counts downwards from the top,
    // hence the flip within the new height of 60.
    button.resize(100, 60);
    KitTestSupport::render(&button);
    EXPECT_EQ(button.textRect(), flippedRect(button.titleRect(before.height()), 60));
}

TEST(VNKButton, UntranslatedTitlesStayAsTheyAre) {
    GermanEntriesCheck::MadeUpKeys madeUp;
    VNKButton button;
    // The title doubles as the lookup key, so a failed lookup must leave it standing and not blank
    // it.
    button.setTitle("No such key in any table");
    button.awakeFromNib();
    EXPECT_EQ(button.title(), "No such key in any table");
    // Naming a table that does not exist is a second way for the lookup to fail, with the same
    // result.
    button.setLocalizationFile("NoSuchTable");
    EXPECT_EQ(button.title(), "No such key in any table");
}

TEST(VNKButton, RendersItsTabLook) {
    InterfaceFonts::shared().registerFontFiles(InterfaceFonts::resourceFontFolder);
    QWidget box;
    // Each tab takes 84 points, 79 of its own and a gap of 5. With 10 points at either end that
    // makes 272 across, and 10 + 29 + 10 = 49 down.
    box.resize(3 * 84 + 20, 49);
    box.setAutoFillBackground(true);
    box.setPalette(QPalette(QColor::fromRgbF(0.08f, 0.08f, 0.08f)));
    const char* titles[] = {"1 Hour", "24 Hours", "7 Days"};
    for (int i = 0; i < 3; ++i) {
        // The box owns the tabs and deletes them when it goes out of scope.
        auto* tab = new VNKButton(&box);
        tab->setGeometry(10 + i * 84, 10, 79, 29);
        tab->setStretchable(true);
        tab->setLeftSize(20);
        tab->setTextOffset({0, 1});
        tab->setImage(KitImage::named("stats-dark-tab"));
        tab->setAlternateImage(KitImage::named("stats-dark-tab-down"));
        tab->setSelectedImage(KitImage::named("stats-dark-tab-selected"));
        tab->setTextColor(QColor::fromRgbF(1, 1, 1, 0.5f));
        tab->setFont(monospacedDigitSystemFontOfSize(13));
        tab->setTitle(titles[i]);
        tab->setSelected(i == 0);
    }
    // The sample at x = 50 is 40 points into the first tab, between its 20-point caps, and y = 12
    // is two rows below its top edge. The point (5, 5) lies in the margin, where only the box
    // paints.
    const QImage image = KitTestSupport::render(&box);
    KitTestSupport::savePicture(&box, "button-tabs");
    // The stretched middle of a tab is its own colour, not the box behind it.
    EXPECT_NE(image.pixelColor(10 + 40, 12), image.pixelColor(5, 5));
}

} // namespace
