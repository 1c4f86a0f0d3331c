/*
 * Follows the one tools window from its absence at launch through the ping button, which creates
 * it, to the trace button, which must reuse it. A page counts as shown when its view is a child of
 * the window's content view, so switching pages shows up as a change of parent.
 */
#include "RunningProgram.h"
#include "shell/OrvixViewController.h"
#include "tools/NetworkUtilities.h"

#include <gtest/gtest.h>

TEST(NetworkTools, ToolbarButtonsOpenTheOneToolsWindowOnTheirPage) {
    RunningProgram program("network-tools", {});
    AppDelegate& app = program.delegate();
    OrvixViewController* controller = app.viewController();
    EXPECT_EQ(controller->networkUtilities(), nullptr);
    // Stored before the first click, while no tools exist yet, so that the trace page finds it
    // when it fills its host field.
    program.defaults().setObject(QVariantList{"192.0.2.1"}, "tracehistory");

    RunningProgram::click(app.pingButton());
    NetworkUtilities* tools = controller->networkUtilities();
    ASSERT_NE(tools, nullptr);
    EXPECT_TRUE(tools->window()->isVisible());
    QWidget* content = tools->window()->contentView();
    EXPECT_EQ(tools->pingController().view()->parentWidget(), content);
    EXPECT_TRUE(tools->pingButton()->isSelected());

    RunningProgram::click(app.traceButton());
    EXPECT_EQ(controller->networkUtilities(), tools);
    EXPECT_EQ(tools->traceController().view()->parentWidget(), content);
    EXPECT_NE(tools->pingController().view()->parentWidget(), content);
    EXPECT_TRUE(tools->traceButton()->isSelected());

    // The pages read their histories from the program's own settings.
    EXPECT_EQ(tools->traceController().hostField()->text(), "192.0.2.1");
    // Closing the tools must leave the main window open.
    tools->window()->close();
    EXPECT_TRUE(app.window()->isVisible());
}
