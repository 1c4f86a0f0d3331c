// The keys a user reaches for: Escape and Return on each overlay of the main window, as its buttons would
// do, the close-window key in the log, tools and About windows, and the back keys of the pages.
#include "RunningProgram.h"
#include "TestSupport.h"
#include "connection/VNKDeviceLogger.h"
#include "kit/ZADWindow.h"
#include "panels/Server.h"
#include "panels/StatInterfaceCPU.h"
#include "shell/OrvixViewController.h"
#include "shell/ServerEditor.h"
#include "shell/ServerManager.h"
#include "shell/SettingsController.h"
#include "shell/VKNavigationController.h"
#include "simulator/SimulatedAgent.h"
#include "tools/NetworkUtilities.h"

#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

// Drives the overlays and side windows of a running program through key presses alone, then reads
// the effect from the widget tree and the server list. Each fixture test begins with a program of
// its own holding one server, "alpha", so counts of connections start at 1. Most keys go to the
// main window rather than to the overlay, which leaves the program to decide what takes them. The
// back keys need live panels, so their test stands outside the fixture and connects to a simulated
// agent.
class Keyboard : public testing::Test {
protected:
    Keyboard() : program("keyboard", {RunningProgram::serverRecord("alpha", "Alpha", 1)}) {
        program.delegate().window()->show();
    }

    OrvixViewController* controller() { return program.delegate().viewController(); }
    ServerEditor& editor() { return controller()->sharedServerEditor(); }
    QWidget* window() { return program.delegate().window(); }
    // An overlay counts as shown while it is a direct child of the controller's view, whatever its
    // opacity.
    bool shown(QWidget* overlay) { return overlay->parentWidget() == controller()->view(); }
    // Polls instead of checking once, because an overlay may leave the view some time after the
    // key that closes it.
    bool gone(QWidget* overlay) {
        return TestSupport::waitUntil([&] { return !shown(overlay); });
    }

    RunningProgram program;
};

// The steps build on each other: the server count goes from 1 to 2 when Beta is saved, and back to
// 1 when alpha is deleted.
TEST_F(Keyboard, EscapeCancelsAnOverlayAndReturnPressesItsDefaultButton) {
    // The form: Escape leaves it unsaved, Return in a field saves it.
    controller()->addServer();
    editor().nameField()->setText("Beta");
    editor().addressField()->setText("127.0.0.1");
    RunningProgram::press(window(), Qt::Key_Escape);
    EXPECT_TRUE(gone(editor().view()));
    EXPECT_EQ(program.manager().connections().size(), 1);

    controller()->addServer();
    editor().nameField()->setText("Beta");
    editor().addressField()->setText("127.0.0.1");
    // Return has to arrive while a field is being edited, so the focus is a precondition of this
    // step.
    ASSERT_TRUE(editor().nameField()->hasFocus());
    RunningProgram::press(window(), Qt::Key_Return);
    EXPECT_TRUE(gone(editor().view()));
    ASSERT_EQ(program.manager().connections().size(), 2);

    // The delete confirmation: Escape keeps the server, Return deletes it.
    Server* alpha = program.server("alpha");
    // This only asks for confirmation; the server stays in the list until the overlay is answered.
    alpha->deleteServer();
    RunningProgram::press(window(), Qt::Key_Escape);
    EXPECT_TRUE(gone(editor().deleteView()));
    ASSERT_NE(program.server("alpha"), nullptr);
    alpha->deleteServer();
    // Qt reports the keypad's Enter as a key distinct from Return, so this step covers the second
    // of the two. The alpha pointer is not used after it; the server is looked up by its
    // identifier again.
    RunningProgram::press(window(), Qt::Key_Enter);
    EXPECT_EQ(program.server("alpha"), nullptr);
    EXPECT_TRUE(gone(editor().deleteView()));

    // The display settings and the settings sheet close either way.
    program.manager().selectServer(program.manager().connections().value(0));
    // Beta is the one server left and was selected just before, so these settings have a server to
    // act on.
    controller()->serverSettings();
    ASSERT_TRUE(shown(editor().serverSettingsView()));
    RunningProgram::press(window(), Qt::Key_Escape);
    EXPECT_TRUE(gone(editor().serverSettingsView()));
    SettingsController& settings = controller()->sharedSettingsController();
    // Each key closes the sheet, so every pass opens it anew.
    for (const int key : {Qt::Key_Escape, Qt::Key_Return}) {
        controller()->settings();
        ASSERT_TRUE(shown(settings.view()));
        RunningProgram::press(window(), key);
        EXPECT_TRUE(gone(settings.view())) << key;
    }

    // Without an overlay the keys do nothing.
    RunningProgram::press(window(), Qt::Key_Return);
    // Still Beta alone: a Return reaching the closed form could have added a server, and one
    // reaching the closed confirmation could have removed it.
    EXPECT_EQ(program.manager().connections().size(), 1);
}

TEST_F(Keyboard, TheTopmostOverlayTakesTheKeys) {
    controller()->addServer();
    controller()->settings();
    SettingsController& settings = controller()->sharedSettingsController();
    RunningProgram::press(window(), Qt::Key_Escape);
    EXPECT_TRUE(gone(settings.view()));
    // Checked after the wait for the sheet above, which gives a wrongly closed form time to
    // disappear as well.
    EXPECT_TRUE(shown(editor().view()));
    RunningProgram::press(window(), Qt::Key_Escape);
    EXPECT_TRUE(gone(editor().view()));
}

TEST_F(Keyboard, TheCloseKeyClosesTheLogAndToolsWindows) {
    program.delegate().log();
    QWidget* log = VNKDeviceLogger::sharedLogger().window();
    ASSERT_TRUE(log->isVisible());
    RunningProgram::press(log, Qt::Key_W, Qt::ControlModifier);
    // No wait here: the window must be hidden by the time the key press returns.
    EXPECT_FALSE(log->isVisible());

    RunningProgram::click(program.delegate().pingButton());
    ZADWindow* tools = controller()->networkUtilities()->window();
    ASSERT_TRUE(tools->isVisible());
    RunningProgram::press(tools, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(tools->isVisible());
    EXPECT_TRUE(window()->isVisible());
}

TEST_F(Keyboard, EscapeAndTheCloseKeyCloseTheAboutWindow) {
    const std::pair<int, Qt::KeyboardModifiers> keys[] = {{Qt::Key_Escape, Qt::NoModifier},
                                                          {Qt::Key_W, Qt::ControlModifier}};
    for (const auto& [key, modifiers] : keys) {
        SCOPED_TRACE(key);
        program.delegate().about();
        // Fetched again on each pass, so the test does not depend on one window object outliving
        // its closing.
        QWidget* about = program.delegate().aboutWindow();
        ASSERT_TRUE(about->isVisible());
        RunningProgram::press(about, key, modifiers);
        EXPECT_FALSE(about->isVisible());
        EXPECT_TRUE(window()->isVisible());
    }
}

// The toolbar's back button from the keyboard: the platform's Back key and Backspace leave a details page,
// but a text field keeps Backspace for itself.
TEST(KeyboardNavigation, TheBackKeysLeaveADetailsPageAndATextFieldKeepsBackspace) {
    // Declared before the program and so destroyed after it: the agent is there for as long as the
    // program runs.
    SimulatedAgent agent;
    ASSERT_TRUE(agent.start());
    RunningProgram program("keyboard-back", {RunningProgram::serverRecord("sim", "Sim", agent.port())});
    QWidget* window = program.delegate().window();
    window->show();
    Server* server = program.server("sim");
    // Set before the first details page is opened, as the test opens that page three times in a
    // row.
    server->setHistoryTapGuard(std::chrono::milliseconds(0));
    RunningProgram::click(server->sourceListItem());
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return program.shownPage() == server->viewController() && server->interfaceWithKey("cpu"); }));
    VKNavigationController* navigation = program.delegate().viewController()->statNavigation();
    // Uses the CPU panel without a null check, which the wait above makes possible. Two
    // controllers on the stack are the server's page and its details; the navigation must also be
    // inactive again before a key is sent.
    const auto showDetails = [&] {
        static_cast<StatInterfaceCPU*>(server->interfaceWithKey("cpu"))->selectDetails();
        return TestSupport::waitUntil(
            [&] { return navigation->viewControllers().size() == 2 && !navigation->active(); });
    };
    const std::pair<int, Qt::KeyboardModifiers> keys[] = {{Qt::Key_Left, Qt::AltModifier},
                                                          {Qt::Key_Backspace, Qt::NoModifier}};
    for (const auto& [key, modifiers] : keys) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(showDetails());
        program.picture(key == Qt::Key_Backspace ? "details-before-backspace.png"
                                                 : "details-before-alt-left.png");
        RunningProgram::press(window, key, modifiers);
        EXPECT_TRUE(TestSupport::waitUntil(
            [&] { return program.shownPage() == server->viewController() && !navigation->active(); }));
    }

    // The details page stays beneath the form, so a Backspace taken for the back key would have a
    // page to leave.
    ASSERT_TRUE(showDetails());
    OrvixViewController* controller = program.delegate().viewController();
    controller->addServer();
    QLineEdit* name = controller->sharedServerEditor().nameField();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return name->hasFocus(); }));
    name->setText("Beta");
    RunningProgram::press(window, Qt::Key_Backspace);
    // setText leaves the cursor at the end, so one Backspace turns "Beta" into "Bet".
    EXPECT_EQ(name->text(), "Bet");
    // Going back would have left a single page on the stack.
    EXPECT_EQ(navigation->viewControllers().size(), 2);
}

} // namespace
