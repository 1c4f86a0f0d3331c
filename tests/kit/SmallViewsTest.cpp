// The small views: the animated image view, the field and popover backgrounds, the stretchable button
// and the translating text field.
#include "GermanEntriesCheck.h"
#include "KitTestSupport.h"
#include "TestSupport.h"
#include "kit/AboutBackground.h"
#include "kit/AnimatedImageView.h"
#include "kit/FrameClock.h"
#include "kit/InputFieldBackground.h"
#include "kit/InterfaceFonts.h"
#include "kit/LocalizableTextField.h"
#include "kit/PopoverBackground.h"
#include "kit/StretchableButton.h"

#include <QCoreApplication>
#include <QPainter>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

QList<KitImage> frames(const QString& pattern, int count) {
    QList<KitImage> images;
    for (int i = 1; i <= count; ++i)
        images << KitImage::named(pattern.arg(i));
    return images;
}

TEST(AnimatedImageView, CyclesItsFramesOncePerDuration) {
    AnimatedImageView view;
    view.setAnimationImages(frames("sourcelist-dark-spinner-%1", 31));
    view.setAnimationDuration(1.0);
    view.hide();
    view.startAnimating();
    EXPECT_TRUE(view.isVisibleTo(nullptr) || !view.isHidden());
    EXPECT_EQ(view.frameInterval(), 32); // a thirty-first of a second
    view.animate();
    EXPECT_EQ(view.image().name(), "sourcelist-dark-spinner-2");
    view.startAnimating(); // running already: nothing restarts
    EXPECT_EQ(view.sequence(), 1);
    for (int tick = 0; tick < 30; ++tick)
        view.animate();
    EXPECT_EQ(view.sequence(), 0);
    EXPECT_EQ(view.image().name(), "sourcelist-dark-spinner-1");
    EXPECT_TRUE(TestSupport::waitUntil([&] { return view.sequence() == 3; }));
    view.stopAnimating();
    EXPECT_FALSE(view.isAnimating());
    EXPECT_TRUE(view.isHidden());
}

TEST(AnimatedImageView, HighlightSwitchesListsAtTheNextTick) {
    AnimatedImageView view;
    view.setAnimationImages(frames("sourcelist-dark-spinner-%1", 31));
    view.setAnimationDuration(1.0);
    view.startAnimating();
    view.setHighlighted(true); // no highlighted frames: the normal ones go on
    view.animate();
    EXPECT_EQ(view.image().name(), "sourcelist-dark-spinner-2");
    view.setHighlightedAnimationImages(frames("sourcelist-dark-spinner-%1-sel", 31));
    view.animate();
    EXPECT_EQ(view.image().name(), "sourcelist-dark-spinner-3-sel");

    // A shorter list wraps at its own end.
    view.setHighlightedAnimationImages(frames("dish-anim-%1", 3));
    view.animate();
    EXPECT_EQ(view.sequence(), 0);
    EXPECT_EQ(view.image().name(), "dish-anim-1");
}

TEST(AnimatedImageView, WithoutFramesItDoesNotStart) {
    AnimatedImageView view;
    view.setAnimationDuration(1.0);
    view.hide();
    view.startAnimating();
    EXPECT_FALSE(view.isAnimating());
    EXPECT_TRUE(view.isHidden());
    view.animate();
    EXPECT_TRUE(view.image().isNull());
}

// Counts the repaints asked of a window and the paint events of one of its views.
class PaintCounter : public QObject {
public:
    PaintCounter(QWidget* window, QWidget* view) {
        window->installEventFilter(this);
        view->installEventFilter(this);
        m_view = view;
    }
    int requests = 0;
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        requests += event->type() == QEvent::UpdateRequest;
        paints += watched == m_view && event->type() == QEvent::Paint;
        return false;
    }

private:
    QWidget* m_view;
};

TEST(AnimatedImageView, OutOfSightItCountsFramesWithoutAskingForRepaints) {
    // The sidebar is moved out of the window when it is hidden; rows scroll out of their list.
    struct Case {
        const char* name;
        QPoint rowPosition;
        bool painted;
    };
    const Case cases[] = {{"in sight", {0, 0}, true},
                          {"moved out of the window", {-250, 0}, false},
                          {"scrolled below the list", {0, 400}, false}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        QWidget window;
        window.resize(250, 300);
        auto* row = new QWidget(&window);
        row->setGeometry(QRect(test.rowPosition, QSize(250, 32)));
        auto* spinner = new AnimatedImageView(row);
        spinner->setGeometry(200, 4, 24, 24);
        spinner->setAnimationImages(frames("sourcelist-dark-spinner-%1", 31));
        spinner->setAnimationDuration(1.0);
        window.show();
        ASSERT_TRUE(TestSupport::waitUntil([&] { return window.windowHandle()->isExposed(); }));
        spinner->startAnimating();
        TestSupport::spin(50);

        PaintCounter counter(&window, spinner);
        for (int tick = 0; tick < 4; ++tick) {
            spinner->animate();
            QCoreApplication::processEvents();
        }
        // Nothing asked of the window at all: each request wakes the program to paint nothing.
        EXPECT_EQ(counter.requests > 0, test.painted);
        EXPECT_EQ(counter.paints > 0, test.painted);
        spinner->stopAnimating();
        const int sequence = spinner->sequence();
        EXPECT_EQ(spinner->image().name(), QString("sourcelist-dark-spinner-%1").arg(sequence + 1));

        // Back in sight it paints the frame it has reached.
        row->move(0, 0);
        spinner->show();
        EXPECT_TRUE(TestSupport::waitUntil([&] { return counter.paints > 0; }));
        EXPECT_EQ(spinner->image().name(), QString("sourcelist-dark-spinner-%1").arg(sequence + 1));
    }
}

TEST(FrameClock, ATickMayStopOthersAndStartNewOnes) {
    FrameClock& clock = FrameClock::forInterval(7);
    QObject first, second, third;
    QList<const char*> ticks;
    clock.add(&first, [&] {
        ticks << "first";
        clock.remove(&second);
        clock.add(&third, [&] { ticks << "third"; });
    });
    clock.add(&second, [&] { ticks << "second"; });
    // Waits for two ticks: the first adds the third listener, which runs from the next tick on.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return ticks.count("first") >= 2; }));
    EXPECT_FALSE(ticks.contains("second"));
    EXPECT_EQ(ticks.indexOf("third"), 2);
    clock.remove(&first);
    clock.remove(&third);
    EXPECT_FALSE(clock.has(&first));
}

TEST(InputFieldBackground, DarkWinsOverError) {
    EXPECT_STREQ(InputFieldBackground::imageName(false, false), "input");
    EXPECT_STREQ(InputFieldBackground::imageName(false, true), "input-error");
    EXPECT_STREQ(InputFieldBackground::imageName(true, true), "input22-dark");
    InputFieldBackground field;
    field.resize(220, 30);
    const QColor plainEdge = KitTestSupport::render(&field).pixelColor(1, 15);
    field.setError(true);
    KitTestSupport::savePicture(&field, "input-error");
    // A red edge around the same dark inside.
    const QImage flagged = KitTestSupport::render(&field);
    EXPECT_GT(flagged.pixelColor(1, 15).red(), flagged.pixelColor(1, 15).blue() + 60);
    EXPECT_LT(plainEdge.red(), plainEdge.blue() + 30);
    EXPECT_LT(flagged.pixelColor(110, 15).lightness(), 60);
}

TEST(StretchableButton, TitleIsWhiteUntilGivenAColour) {
    InterfaceFonts::shared().registerFontFiles(InterfaceFonts::resourceFontFolder);
    StretchableButton button;
    button.resize(120, 40);
    button.setImage(KitImage::named("button-dark"));
    button.setText("Connect");
    button.setFont(systemFontOfSize(13));
    EXPECT_FALSE(button.cell().textColor().isValid());
    const QImage image = KitTestSupport::render(&button);
    KitTestSupport::savePicture(&button, "stretchable-button");
    EXPECT_EQ(button.cell().textColor(), QColor(Qt::white));
}

TEST(LocalizableTextField, KeepsTextsWithoutTranslation) {
    GermanEntriesCheck::MadeUpKeys madeUp;
    LocalizableTextField field;
    field.setText("No such key in any table");
    field.setPlaceholderText("Nor this one");
    field.awakeFromNib();
    EXPECT_EQ(field.text(), "No such key in any table");
    EXPECT_EQ(field.placeholderText(), "Nor this one");
}

TEST(Backgrounds, RenderFinished) {
    PopoverBackground popover;
    popover.resize(360, 240);
    const QImage panel = KitTestSupport::render(&popover);
    KitTestSupport::savePicture(&popover, "popover");
    // The corners are clear, the middle is the panel.
    EXPECT_LT(panel.pixelColor(0, 0).alpha(), 20);
    EXPECT_EQ(panel.pixelColor(180, 120).alpha(), 255);
    AboutBackground about;
    about.resize(420, 280);
    KitTestSupport::savePicture(&about, "about");
    // A blue ring in the upper middle, over a glow that fades to the dark corners.
    const QImage backdrop = KitTestSupport::render(&about);
    const QColor ring = backdrop.pixelColor(246, 82);
    EXPECT_GT(ring.blue(), ring.red() + 100);
    const QColor glow = backdrop.pixelColor(210, 140);
    const QColor corner = backdrop.pixelColor(5, 275);
    EXPECT_GT(glow.blue(), corner.blue());
    EXPECT_EQ(corner.red(), corner.blue());
}

} // namespace
