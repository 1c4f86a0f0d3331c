// What launch builds: the settings it registers, the title bar and its toolbar, the About line, the first
// page.
#include "GermanEntriesCheck.h"
#include "OpenedAddresses.h"
#include "RunningProgram.h"
#include "TestSupport.h"
#include "kit/NSLabel.h"
#include "kit/VNKButton.h"
#include "kit/ViewAnimation.h"
#include "kit/ZADWindow.h"
#include "shell/OrvixViewController.h"
#include "shell/ServerList.h"
#include "shell/VKNavigationController.h"

#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

TEST(ProgramStart, RegisteredTemperatureFollowsTheLocaleAndAStoredValueWins) {
    for (const bool metric : {true, false}) {
        UserDefaults defaults(TestSupport::freshFolder("registered-defaults") + "/defaults.json");
        AppDelegate::initialize(defaults, metric);
        EXPECT_EQ(defaults.integerForKey("Temperature Type"), metric ? 1 : 0);
        EXPECT_EQ(defaults.dictionaryForKey("Display-Modes").value("network"), 2);
        EXPECT_FALSE(defaults.boolForKey("Sourcelist-Hidden"));
        defaults.setObject(2, "Temperature Type");
        AppDelegate::initialize(defaults, metric);
        EXPECT_EQ(defaults.integerForKey("Temperature Type"), 2);
    }
}

TEST(ProgramStart, TheAboutLineShowsTheVersionWithTwoDecimalsAndTheBuild) {
    EXPECT_EQ(AppDelegate::aboutVersionText("3.1", 1234), "Version: 3.10 (1234)");
    EXPECT_EQ(AppDelegate::aboutVersionText("3.0", 300), "Version: 3.00 (300)");
}

TEST(ProgramStart, AMenuTitleWithoutTranslationKeepsItsText) {
    GermanEntriesCheck::MadeUpKeys madeUp;
    QMenu menu("No Such Title");
    QMenu* submenu = menu.addMenu("Nor This");
    submenu->addAction("Quit Orvix View");
    menu.addSeparator();
    AppDelegate::processMenu(&menu);
    EXPECT_EQ(menu.title(), "No Such Title");
    EXPECT_EQ(submenu->title(), "Nor This");
    EXPECT_EQ(submenu->actions().value(0)->text(), "Quit Orvix View");
}

// The Help menu's items ask the desktop to open the project's pages; the handler stands in for the browser.
TEST(ProgramStart, TheHelpMenuOpensTheProjectsPages) {
    RunningProgram program("help-menu", {});
    const MainInterface& menus = program.delegate().interface();
    QMenu* helpMenu = nullptr;
    for (QMenu* menu : menus.menuBar->findChildren<QMenu*>())
        if (menu->actions().contains(menus.helpItem))
            helpMenu = menu;
    ASSERT_NE(helpMenu, nullptr);
    const struct {
        QAction* item;
        const char* address;
    } cases[] = {
        {menus.helpItem, "https://orvix-view.org/help/getting-started"},
        {menus.homepageItem, "https://orvix-view.org/"},
        {menus.twitterItem, "https://orvix-view.org/social"},
    };
    for (const auto& [item, address] : cases) {
        ASSERT_NE(item, nullptr) << address;
        EXPECT_TRUE(helpMenu->actions().contains(item)) << address;
        OpenedAddresses opened;
        item->trigger();
        EXPECT_EQ(opened.addresses, QList<QUrl>{QUrl(address)}) << address;
    }
}

TEST(ProgramStart, LaunchBuildsTheTitleBarAndShowsTheWelcomePage) {
    RunningProgram program("program-start", {});
    AppDelegate& app = program.delegate();
    EXPECT_FALSE(program.defaults().stringForKey("uuid").isEmpty());
    ZADWindow* window = app.window();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->titleBarHeight(), 42);
    EXPECT_EQ(program.shownPage(), app.viewController()->welcomeView());
    EXPECT_EQ(app.interface().aboutVersion->text(), "Version: 3.00 (300)");

    const int width = window->titleBarView()->width();
    // The title stands centred between the menus and as far from the right edge, clear of both.
    const QRect menus = app.interface().menuBar->geometry();
    const int titleInset = menus.right() + 1 + 8;
    EXPECT_GT(titleInset, 200);
    EXPECT_EQ(app.titleLabel()->geometry(), QRect(titleInset, 12, width - 2 * titleInset, 18));
    EXPECT_EQ(app.titleLabel()->text(), "Orvix");
    const struct {
        VNKButton* button;
        int x;
        bool shown;
    } buttons[] = {
        {app.toggleButton(), 69, true},       {app.addButton(), 117, true},
        {app.backButton(), 165, false},       {app.traceButton(), width - 51, true},
        {app.pingButton(), width - 99, true}, {app.serverSettingsButton(), width - 147, false},
    };
    for (const auto& expected : buttons) {
        EXPECT_EQ(expected.button->geometry(), QRect(expected.x, 7, 44, 28)) << expected.x;
        EXPECT_EQ(expected.button->isVisible(), expected.shown) << expected.x;
    }
    VKNavigationController* navigation = app.viewController()->statNavigation();
    EXPECT_EQ(navigation->backButton(), app.backButton());
    EXPECT_EQ(navigation->backButtonOrigin(), 165);

    // The right-hand buttons keep their distance from the right edge.
    window->resize(window->width() + 100, window->height());
    EXPECT_EQ(app.traceButton()->x(), width + 100 - 51);
    EXPECT_EQ(app.titleLabel()->width(), width + 100 - 2 * titleInset);

    // A window behind others dims its toolbar.
    app.windowDidResignKey(window);
    EXPECT_EQ(ViewAnimation::alpha(app.toggleButton()), 0.5);
    const QColor dim = app.titleLabel()->textColor();
    app.windowDidBecomeKey(window);
    EXPECT_EQ(ViewAnimation::alpha(app.toggleButton()), 1.0);
    EXPECT_GT(app.titleLabel()->textColor().lightness(), dim.lightness());

    // The sidebar button hides the server list.
    RunningProgram::click(app.toggleButton());
    EXPECT_FALSE(app.viewController()->sourceListVisible());
}

namespace {

CloudRecord cloudServer(const QString& uuid, const QString& name) {
    CloudRecord record("Server");
    const QVariantMap fields{{"uuid", uuid}, {"name", name},      {"address", "127.0.0.1"},
                             {"port", 5109}, {"lastupdate", 1.0}, {"ssl_bypass", false},
                             {"deleted", 0}};
    for (auto it = fields.begin(); it != fields.end(); ++it)
        record.setObject(it.value(), it.key());
    return record;
}

} // namespace

// The cloud mirror starts with the program: a server saved in the cloud by another computer joins the list
// at launch, and one saved while the program runs joins it when the change is pushed.
TEST(ProgramStart, ServersFromTheCloudJoinTheList) {
    RunningProgram program("cloud-servers", {}, {cloudServer("early", "Early")});
    EXPECT_TRUE(TestSupport::waitUntil([&] { return program.server("early") != nullptr; }));

    CloudDatabase elsewhere(program.cloudFolder());
    elsewhere.saveRecord(cloudServer("late", "Late"), nullptr);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return program.server("late") != nullptr; }));
    EXPECT_EQ(program.delegate().viewController()->serverList()->items().size(), 2);
}

// The title spans most of the bar; a click on a control beside it must reach the control.
TEST(ProgramStart, TheTitleLiesUnderTheControlsOfTheTitleBar) {
    RunningProgram program("title-under-controls", {});
    AppDelegate& app = program.delegate();
    ZADWindow* window = app.window();
    QMenuBar* menuBar = app.interface().menuBar;
    for (QWidget* control : {static_cast<QWidget*>(menuBar), static_cast<QWidget*>(app.backButton())}) {
        control->show();
        const QPoint centre = control->mapTo(window, control->rect().center());
        EXPECT_EQ(window->childAt(centre), control) << control->metaObject()->className();
    }
}
