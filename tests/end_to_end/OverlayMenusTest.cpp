// Where the overlays are opened from in the whole program: the toolbar's add and settings buttons, the
// Servers menu, the settings menu item, and a server's row. Each overlay is pictured as it is shown.
#include "RunningProgram.h"
#include "TestSupport.h"
#include "kit/ViewAnimation.h"
#include "panels/Server.h"
#include "shell/OrvixViewController.h"
#include "shell/ServerEditor.h"
#include "shell/ServerManager.h"
#include "shell/SettingsController.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

namespace {

// Starts the program with two servers, one of them with quotes in its name, so that the texts
// built from a name are checked with them. The accessors fetch the controller and editor anew from
// the running program on each call.
class OverlayMenus : public testing::Test {
protected:
    OverlayMenus()
        : program("overlay-menus", {RunningProgram::serverRecord("alpha", "Alpha", 1),
                                    RunningProgram::serverRecord("beta", "Beta \"B\"", 1)}) {}

    OrvixViewController* controller() { return program.delegate().viewController(); }
    ServerEditor& editor() { return controller()->sharedServerEditor(); }
    const MainInterface& menus() { return program.delegate().interface(); }
    // An overlay is open as long as it is a direct child of the controller's view; its own
    // visibility is not asked.
    bool shown(QWidget* overlay) { return overlay->parentWidget() == controller()->view(); }
    // Faded in, and the controls in it at rest.
    bool fadedIn(QWidget* overlay) {
        // Both conditions are needed: alpha alone would not tell whether the overlay is attached,
        // and the parent alone would pass in the middle of the fade.
        const bool in =
            TestSupport::waitUntil([&] { return shown(overlay) && ViewAnimation::alpha(overlay) == 1.0; });
        // The result is taken before this pause, so the pause cannot change it.
        TestSupport::spin(300);
        return in;
    }

    RunningProgram program;
};

TEST_F(OverlayMenus, TheToolbarAndTheMenusOpenTheEditorAndTheSettings) {
    EXPECT_TRUE(menus().addServerMenuItem->isEnabled());
    // No server is selected after launch, so there is nothing to edit; selecting beta below
    // enables the item.
    EXPECT_FALSE(menus().editServerMenuItem->isEnabled());

    RunningProgram::click(program.delegate().addButton());
    ASSERT_TRUE(fadedIn(editor().view()));
    // An editor without a server is adding a new one.
    EXPECT_EQ(editor().server(), nullptr);
    program.picture("editor-add.png");
    editor().close();

    program.manager().selectServer(program.server("beta"));
    ASSERT_TRUE(menus().editServerMenuItem->isEnabled());
    menus().editServerMenuItem->trigger();
    ASSERT_TRUE(fadedIn(editor().view()));
    EXPECT_EQ(editor().nameField()->text(), "Beta \"B\"");
    program.picture("editor-edit.png");
    RunningProgram::click(editor().closeButton());
    // The overlay may stay attached for a while after the click, so its removal is waited for.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !shown(editor().view()); }));

    // Beta is still selected, so the item asks about beta without a new selection.
    menus().deleteServerMenuItem->trigger();
    ASSERT_TRUE(fadedIn(editor().deleteView()));
    EXPECT_EQ(editor().deleteField()->text(), "Delete “Beta \"B\"”?");
    program.picture("delete.png");
    editor().cancelDelete();

    menus().settingsItem->trigger();
    SettingsController& sheet = controller()->sharedSettingsController();
    ASSERT_TRUE(fadedIn(sheet.view()));
    program.picture("settings.png");
    sheet.close();
}

TEST_F(OverlayMenus, AServerRowsMenuEditsAndDeletesItsServer) {
    Server* alpha = program.server("alpha");
    // The caller owns the menu that the row makes.
    std::unique_ptr<QMenu> menu(alpha->sourceListItem()->makeContextMenu());
    ASSERT_NE(menu, nullptr);
    // The fixed positions used below, 0 to edit and 1 to delete, rely on this count.
    ASSERT_EQ(menu->actions().size(), 2);
    menu->actions()[0]->trigger();
    ASSERT_TRUE(fadedIn(editor().view()));
    EXPECT_EQ(editor().server(), alpha);

    // Triggered with the editor not closed first: the question must come up all the same.
    menu->actions()[1]->trigger();
    ASSERT_TRUE(fadedIn(editor().deleteView()));
    RunningProgram::click(editor().deleteButton());
    // Looked up again by its key, as the pointer taken above may no longer be valid. One of the
    // two rows is left.
    EXPECT_EQ(program.server("alpha"), nullptr);
    EXPECT_EQ(controller()->serverList()->items().size(), 1);
}

} // namespace
