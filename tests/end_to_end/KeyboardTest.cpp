// The keys a user reaches for: Escape and Return on each overlay of the main window, as its buttons would
// do, and the close-window key in the log and tools windows.
#include "RunningProgram.h"
#include "TestSupport.h"
#include "connection/VNKDeviceLogger.h"
#include "kit/ZADWindow.h"
#include "panels/Server.h"
#include "shell/OrvixViewController.h"
#include "shell/ServerEditor.h"
#include "shell/ServerManager.h"
#include "shell/SettingsController.h"
#include "tools/NetworkUtilities.h"

#include <gtest/gtest.h>

namespace {

class Keyboard : public testing::Test {
protected:
    Keyboard() : program("keyboard", {RunningProgram::serverRecord("alpha", "Alpha", 1)}) {
        program.delegate().window()->show();
    }

    OrvixViewController* controller() { return program.delegate().viewController(); }
    ServerEditor& editor() { return controller()->sharedServerEditor(); }
    QWidget* window() { return program.delegate().window(); }
    bool shown(QWidget* overlay) { return overlay->parentWidget() == controller()->view(); }
    bool gone(QWidget* overlay) {
        return TestSupport::waitUntil([&] { return !shown(overlay); });
    }

    RunningProgram program;
};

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
    ASSERT_TRUE(editor().nameField()->hasFocus());
    RunningProgram::press(window(), Qt::Key_Return);
    EXPECT_TRUE(gone(editor().view()));
    ASSERT_EQ(program.manager().connections().size(), 2);

    // The delete confirmation: Escape keeps the server, Return deletes it.
    Server* alpha = program.server("alpha");
    alpha->deleteServer();
    RunningProgram::press(window(), Qt::Key_Escape);
    EXPECT_TRUE(gone(editor().deleteView()));
    ASSERT_NE(program.server("alpha"), nullptr);
    alpha->deleteServer();
    RunningProgram::press(window(), Qt::Key_Enter);
    EXPECT_EQ(program.server("alpha"), nullptr);
    EXPECT_TRUE(gone(editor().deleteView()));

    // The display settings and the settings sheet close either way.
    program.manager().selectServer(program.manager().connections().value(0));
    controller()->serverSettings();
    ASSERT_TRUE(shown(editor().serverSettingsView()));
    RunningProgram::press(window(), Qt::Key_Escape);
    EXPECT_TRUE(gone(editor().serverSettingsView()));
    SettingsController& settings = controller()->sharedSettingsController();
    for (const int key : {Qt::Key_Escape, Qt::Key_Return}) {
        controller()->settings();
        ASSERT_TRUE(shown(settings.view()));
        RunningProgram::press(window(), key);
        EXPECT_TRUE(gone(settings.view())) << key;
    }

    // Without an overlay the keys do nothing.
    RunningProgram::press(window(), Qt::Key_Return);
    EXPECT_EQ(program.manager().connections().size(), 1);
}

TEST_F(Keyboard, TheTopmostOverlayTakesTheKeys) {
    controller()->addServer();
    controller()->settings();
    SettingsController& settings = controller()->sharedSettingsController();
    RunningProgram::press(window(), Qt::Key_Escape);
    EXPECT_TRUE(gone(settings.view()));
    EXPECT_TRUE(shown(editor().view()));
    RunningProgram::press(window(), Qt::Key_Escape);
    EXPECT_TRUE(gone(editor().view()));
}

TEST_F(Keyboard, TheCloseKeyClosesTheLogAndToolsWindows) {
    program.delegate().log();
    QWidget* log = VNKDeviceLogger::sharedLogger().window();
    ASSERT_TRUE(log->isVisible());
    RunningProgram::press(log, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(log->isVisible());

    RunningProgram::click(program.delegate().pingButton());
    ZADWindow* tools = controller()->networkUtilities()->window();
    ASSERT_TRUE(tools->isVisible());
    RunningProgram::press(tools, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(tools->isVisible());
    EXPECT_TRUE(window()->isVisible());
}

} // namespace
