// The settings sheet over the main window: its controls show the stored settings, write them the moment
// they change and tell the program; only Done closes it.
#include "OpenedAddresses.h"
#include "TestSupport.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "shell/AppDelegate.h"
#include "shell/AppEnvironment.h"
#include "shell/OrvixViewController.h"
#include "shell/SettingsController.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

void click(QWidget* view, QPointF at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, view->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(view, &release);
}

class SettingsSheet : public testing::Test {
protected:
    SettingsSheet() : defaults(TestSupport::freshFolder("settings-sheet") + "/defaults.json") {
        AppDelegate::initialize(defaults, false);
        for (const char* name : {"Settings-TemperatureChanged", "Settings-iCloudChanged"})
            notifications.addObserver(&observer, name, [this, name] { posted.append(name); });
    }

    OrvixViewController& controller() {
        if (!m_controller) {
            AppEnvironment environment;
            environment.defaults = &defaults;
            environment.notifications = &notifications;
            m_controller = std::make_unique<OrvixViewController>(environment);
            m_controller->view()->resize(800, 600);
            m_controller->view()->show();
        }
        return *m_controller;
    }
    bool shown(QWidget* overlay) { return overlay->parentWidget() == controller().view(); }

    UserDefaults defaults;
    NotificationCenter notifications;
    QObject observer;
    QStringList posted;

private:
    std::unique_ptr<OrvixViewController> m_controller;
};

TEST_F(SettingsSheet, TheControlsWriteTheirSettingsAndPostTheirNotifications) {
    controller().settings();
    SettingsController& sheet = controller().sharedSettingsController();
    ASSERT_TRUE(shown(sheet.view()));
    EXPECT_EQ(sheet.view()->geometry(), controller().view()->rect());
    // Fahrenheit where the metric system is not used, and the mirror on: the registered defaults.
    EXPECT_EQ(sheet.temperatureSwitch()->selectedIndex(), 0);
    EXPECT_TRUE(sheet.icloudSwitch()->isOn());

    click(sheet.temperatureSwitch(), {90, 20});
    EXPECT_EQ(defaults.integerForKey("Temperature Type"), 1);
    click(sheet.icloudSwitch(), {31, 21});
    EXPECT_FALSE(defaults.boolForKey("iCloud Sync"));
    EXPECT_EQ(posted, (QStringList{"Settings-TemperatureChanged", "Settings-iCloudChanged"}));

    // The dimmed area around the panel takes clicks and does nothing; Done closes.
    EXPECT_EQ(sheet.view()->backgroundColor(), QColor::fromRgbF(0, 0, 0, 0.85));
    click(sheet.view(), {5, 5});
    EXPECT_TRUE(shown(sheet.view()));
    click(sheet.doneButton(), QRectF(sheet.doneButton()->rect()).center());
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !shown(sheet.view()); }));
    EXPECT_EQ(defaults.integerForKey("Temperature Type"), 1);
}

// The links ask the desktop to open the project's pages (the handler stands in for the browser), and the
// sheet stays.
TEST_F(SettingsSheet, TheLinksOpenTheProjectsHelpAndSocialPages) {
    controller().settings();
    SettingsController& sheet = controller().sharedSettingsController();
    const struct {
        VNKButton* link;
        const char* address;
    } cases[] = {
        {sheet.helpButton(), "https://orvix-view.org/help/getting-started"},
        {sheet.twitterButton(), "https://orvix-view.org/social"},
    };
    for (const auto& [link, address] : cases) {
        ASSERT_NE(link, nullptr) << address;
        // Inside the panel, clear of the other link and of Done.
        EXPECT_TRUE(sheet.content()->rect().contains(link->geometry())) << address;
        for (QWidget* other : QList<QWidget*>{sheet.helpButton(), sheet.twitterButton(), sheet.doneButton()})
            EXPECT_TRUE(other == link || !other->geometry().intersects(link->geometry())) << address;
        OpenedAddresses opened;
        click(link, QRectF(link->rect()).center());
        EXPECT_EQ(opened.addresses, QList<QUrl>{QUrl(address)}) << address;
        EXPECT_TRUE(shown(sheet.view()));
    }
}

TEST_F(SettingsSheet, TheUnitIsReadWhenTheSheetIsMadeNotAtEveryShowing) {
    defaults.setObject(1, "Temperature Type");
    controller().settings();
    SettingsController& sheet = controller().sharedSettingsController();
    EXPECT_EQ(sheet.temperatureSwitch()->selectedIndex(), 1);
    sheet.close();
    defaults.setObject(0, "Temperature Type");
    controller().settings();
    EXPECT_EQ(sheet.temperatureSwitch()->selectedIndex(), 1);
    EXPECT_TRUE(shown(sheet.view()));
}

} // namespace
