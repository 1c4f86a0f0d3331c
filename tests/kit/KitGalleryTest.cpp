// Every control of the kit in one window, each drawn in its state where it stands; saved at twice its size
// for looking at: pictures/kit/gallery.png in the build tree.
#include "KitTestSupport.h"
#include "kit/AnimatedImageView.h"
#include "kit/InputFieldBackground.h"
#include "kit/InterfaceFonts.h"
#include "kit/NSLabel.h"
#include "kit/NSViewColored.h"
#include "kit/PopoverBackground.h"
#include "kit/SegmentedControl.h"
#include "kit/StretchableButton.h"
#include "kit/Switch.h"
#include "kit/VNKButton.h"

#include <gtest/gtest.h>

namespace {

// The pressed look comes from the image whose name ends in "-down"; the button's own state is not
// touched.
VNKButton* imageButton(QWidget* parent, const QString& image, QRect frame, bool pressed = false) {
    auto* button = new VNKButton(parent);
    button->setGeometry(frame);
    button->setImage(KitImage::named(image + (pressed ? "-down" : "")));
    return button;
}

// The font and the text are set before sizeToFit, which measures them; the move afterwards leaves
// that size alone. The position is relative to the parent.
NSLabel* label(QWidget* parent, const QString& text, QPoint at, int size, QColor colour) {
    auto* label = new NSLabel(parent);
    label->setFont(systemFontOfSize(size));
    label->setTextColor(colour);
    label->setText(text);
    label->sizeToFit();
    label->move(at);
    return label;
}

TEST(KitGallery, EveryControlTogether) {
    // The fonts are registered before the first label is made, because each label takes its size
    // from the font it has at that moment.
    InterfaceFonts::shared().registerFontFiles(InterfaceFonts::resourceFontFolder);
    // The page owns every control below through the parent links and deletes them when the test
    // ends. The checks at the end read pixels at fixed places, so a control that moves here needs
    // its sample point moved too.
    NSViewColored page;
    page.resize(520, 330);
    page.setBackgroundColor(QColor::fromRgbF(0.121f, 0.121f, 0.121f));

    auto* bar = new NSViewColored(&page);
    bar->setGeometry(0, 0, 520, 42);
    bar->setImage(KitImage::named("navbar-background"));
    bar->setBackgroundColor(QColor::fromRgbF(0.16f, 0.16f, 0.16f));
    const char* icons[] = {"toolbar-icon-sourcelist", "toolbar-icon-add",  "toolbar-icon-back",
                           "toolbar-icon-settings",   "toolbar-icon-ping", "toolbar-icon-trace"};
    // Three icons stand at the left, at 69, 117 and 165, and three at the right, at 373, 421 and
    // 469. The second one is drawn pressed.
    for (int i = 0; i < 6; ++i)
        imageButton(bar, icons[i], QRect(i < 3 ? 69 + 48 * i : 520 - 147 + 48 * (i - 3), 7, 44, 28), i == 1);
    label(bar, "Orvix", {240, 12}, 13, QColor::fromRgbF(0.6f, 0.6f, 0.6f));

    auto* tile = new NSViewColored(&page);
    tile->setGeometry(10, 52, 250, 120);
    tile->setBackgroundColor(QColor::fromRgbF(0.16f, 0.16f, 0.16f));
    label(tile, "Temperature", {10, 10}, 12, QColor::fromRgbF(1, 1, 1, 0.5f));
    auto* segmented = new SegmentedControl(tile);
    segmented->move(10, 28);
    auto* on = new Switch(tile);
    on->move(150, 28);
    on->setOn(true, false);
    auto* off = new Switch(tile);
    off->move(150, 72);
    auto* field = new InputFieldBackground(tile);
    field->setGeometry(10, 78, 130, 30);
    label(field, "server.local", {12, 8}, 13, QColor::fromRgbF(0.8f, 0.8f, 0.8f));

    auto* popover = new PopoverBackground(&page);
    popover->setGeometry(270, 48, 245, 130);
    label(popover, "Display", {24, 20}, 13, Qt::white);
    auto* edit = new StretchableButton(popover);
    edit->setGeometry(24, 64, 90, 40);
    edit->setImage(KitImage::named("button-dark"));
    edit->setFont(systemFontOfSize(13));
    edit->setText("Done");

    auto* tabs = new NSViewColored(&page);
    tabs->setGeometry(10, 182, 500, 49);
    tabs->setBackgroundColor(QColor::fromRgbF(0.08f, 0.08f, 0.08f));
    const char* ranges[] = {"1 Hour", "24 Hours", "7 Days", "30 Days", "3 Months", "6 Months", "12 Months"};
    // The tabs are 65 wide and start 70 apart, which leaves gaps of 5; the last ends at 495,
    // inside the 500 of the strip. The second is the selected one.
    for (int i = 0; i < 7; ++i) {
        auto* tab = imageButton(tabs, "stats-dark-tab", QRect(10 + i * 70, 10, 65, 29));
        tab->setStretchable(true);
        tab->setLeftSize(20);
        tab->setSelectedImage(KitImage::named("stats-dark-tab-selected"));
        tab->setSelected(i == 1);
        tab->setTextColor(QColor::fromRgbF(1, 1, 1, 0.5f));
        tab->setFont(monospacedDigitSystemFontOfSize(13));
        tab->setTitle(ranges[i]);
    }

    auto* list = new NSViewColored(&page);
    list->setGeometry(10, 241, 250, 80);
    list->setBackgroundColor(QColor::fromRgbF(0.14f, 0.14f, 0.14f));
    // Each row gives its icon, its title and its status image.
    const char* rows[][3] = {{"sourcelist-dark-icon-linux", "db-01", "sourcelist-dark-spinner-7"},
                             {"imac-unibody-sel", "studio", "sourcelist-dark-icon-passcode-sel"}};
    // The second row shows the selected look: a lighter background, white text and the "-sel"
    // eject image.
    for (int i = 0; i < 2; ++i) {
        auto* row = new NSViewColored(list);
        row->setGeometry(0, 4 + 36 * i, 250, 32);
        if (i == 1)
            row->setBackgroundColor(QColor::fromRgbF(0.25f, 0.25f, 0.25f));
        auto* icon = new ImageView(row);
        icon->setGeometry(5, 0, 32, 32);
        // The suffix is cut off here, so both rows use the plain icon; the status image below
        // keeps its name as given.
        icon->setImage(KitImage::named(QString(rows[i][0]).remove("-sel")));
        label(row, rows[i][1], {44, 8}, 13, i == 1 ? Qt::white : QColor::fromRgbF(0.925f, 0.925f, 0.925f));
        auto* status = new ImageView(row);
        status->setGeometry(250 - 52, 4, 24, 24);
        status->setImage(KitImage::named(rows[i][2]));
        imageButton(row, i == 1 ? "sourcelist-dark-icon-eject-sel" : "sourcelist-dark-icon-eject",
                    QRect(250 - 28, 4, 24, 24));
    }

    auto* tools = new NSViewColored(&page);
    tools->setGeometry(270, 241, 245, 80);
    // This tab ends at 20 + 94 = 114 and the next starts at 109, so they overlap by 5. The one
    // made later lies on top.
    auto* ping = imageButton(tools, "toolbar-tab-left", QRect(20, 10, 94, 28));
    ping->setSelectedImage(KitImage::named("toolbar-tab-left-selected"));
    ping->setSelected(true);
    auto* trace = imageButton(tools, "toolbar-tab-right", QRect(109, 10, 94, 28));
    for (auto [button, title] : {std::pair{ping, "Ping"}, std::pair{trace, "Trace"}}) {
        button->setTitle(title);
        button->setFont(systemFontOfSize(13));
        button->setTextColor(QColor::fromRgbF(0.552f, 0.552f, 0.552f));
    }
    // The dots start 22 apart, from 60 to 148, and the first two are filled, as after two typed
    // digits.
    for (int i = 0; i < 5; ++i) {
        auto* dot = new ImageView(tools);
        dot->setGeometry(60 + 22 * i, 50, 16, 16);
        dot->setImage(KitImage::named(i < 2 ? "passcode-dot-on" : "passcode-dot-off"));
    }

    // The picture is saved before the checks, so it is there to look at when one of them fails.
    KitTestSupport::savePicture(&page, "gallery");

    // The lit states are blue and the others are not: the chosen unit, the switch that is on, the chosen
    // range tab's underline, the dots of the digits typed.
    const QImage image = KitTestSupport::render(&page);
    // Grey and white have equal red and blue, so however light they are they don't count as blue;
    // a margin of 80 is needed.
    const auto blue = [&](int x, int y) {
        const QColor colour = image.pixelColor(x, y);
        return colour.blue() > colour.red() + 80;
    };
    // The control starts at (20, 80) on the page, 10 + 10 across and 52 + 28 down, so this point
    // is 25 into it and the next one 95, over the other unit.
    EXPECT_TRUE(blue(45, 92)) << "Fahrenheit chosen";
    EXPECT_FALSE(blue(115, 92));
    // Both switches are sampled at the same spot, 12 across and 15 down from their corners at
    // (160, 80) and (160, 124), so just their state can make the difference.
    EXPECT_TRUE(blue(172, 95)) << "on";
    EXPECT_FALSE(blue(172, 139)) << "off";
    // The second tab starts at (90, 192), so the point is 32 across and 26 down of its 29, low
    // enough to meet the underline. The next check takes the same spot in the first tab, which
    // starts at 20.
    EXPECT_TRUE(blue(122, 218)) << "24 Hours chosen";
    EXPECT_FALSE(blue(52, 218));
    // These are the centres of the dots: 270 + 60 + 8 = 338 across for the first and 241 + 50 + 8
    // = 299 down.
    for (int dot = 0; dot < 5; ++dot)
        EXPECT_EQ(blue(338 + 22 * dot, 299), dot < 2) << dot;
    // The selected row is lighter than the list under it.
    EXPECT_EQ(image.pixel(160, 297), QColor::fromRgbF(0.25f, 0.25f, 0.25f).rgb());
    // The list starts at 241 and its first row 4 lower, so 243 is in the strip of bare list above
    // the rows.
    EXPECT_EQ(image.pixel(160, 243), QColor::fromRgbF(0.14f, 0.14f, 0.14f).rgb());
}

} // namespace
