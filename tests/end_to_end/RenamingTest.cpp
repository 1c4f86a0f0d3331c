// A server renamed in its editor is called by its new name at once wherever the window names it: its row,
// the title bar over its page, the sentence of the connection-error page, the passcode prompt.
#include "QtPrinting.h"
#include "RunningProgram.h"
#include "TestSupport.h"
#include "kit/NSLabel.h"
#include "kit/ViewAnimation.h"
#include "kit/ZADWindow.h"
#include "panels/Server.h"
#include "shell/ConnectingErrorViewController.h"
#include "shell/OrvixViewController.h"
#include "shell/PasscodeController.h"
#include "shell/ServerEditor.h"
#include "shell/ServerManager.h"
#include "simulator/SimulatedAgent.h"

#include <QLineEdit>

#include <functional>
#include <gtest/gtest.h>

namespace {

TEST(Renaming, TheNewNameShowsAtOnceWhereverTheWindowNamesTheServer) {
    struct Case {
        const char* name;
        // The agent asks for a passcode.
        QString passcode;
        // No agent answers at the entry's port.
        bool unreachable;
        // Where the window names the server once it has connected as far as it can.
        std::function<NSLabel*(RunningProgram&)> place;
        const char* format;
    };
    const Case cases[] = {
        {"the title over the server's page", "", false,
         [](RunningProgram& program) {
             Server* server = program.server("alpha");
             return program.shownPage() == server->viewController() ? program.delegate().titleLabel()
                                                                    : nullptr;
         },
         "%1"},
        {"the connection-error page", "", true,
         [](RunningProgram& program) {
             ConnectingErrorViewController* page = program.delegate().viewController()->connectingErrorView();
             return program.shownPage() == page && page->line1()->text().startsWith("Unable") ? page->line1()
                                                                                              : nullptr;
         },
         "Unable to connect to “%1”"},
        {"the passcode prompt", "13579", false,
         [](RunningProgram& program) {
             PasscodeController& prompts = program.manager().sharedPasscodeController();
             return prompts.passcodeView()->parentWidget() &&
                            ViewAnimation::alpha(prompts.passcodeView()) == 1.0
                        ? prompts.passcodeServerName()
                        : nullptr;
         },
         "\"%1\""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        AgentOptions options;
        options.passcode = test.passcode;
        SimulatedAgent agent(options);
        ASSERT_TRUE(agent.start());
        RunningProgram program("renaming", {RunningProgram::serverRecord(
                                               "alpha", "Alpha", test.unreachable ? 1 : agent.port())});
        program.delegate().window()->show();
        Server* server = program.server("alpha");
        RunningProgram::click(server->sourceListItem());
        NSLabel* place = nullptr;
        ASSERT_TRUE(TestSupport::waitUntil([&] { return (place = test.place(program)) != nullptr; }));
        EXPECT_EQ(place->text(), QString(test.format).arg("Alpha"));

        // As the row's menu and the Servers menu open it, over whatever the window shows.
        server->edit();
        ServerEditor& editor = program.delegate().viewController()->sharedServerEditor();
        ASSERT_TRUE(TestSupport::waitUntil([&] { return editor.nameField()->hasFocus(); }));
        editor.nameField()->setText("Omega");
        RunningProgram::press(program.delegate().window(), Qt::Key_Return);
        EXPECT_EQ(server->name(), "Omega");
        EXPECT_EQ(place->text(), QString(test.format).arg("Omega"));
        EXPECT_EQ(server->sourceListItem()->label()->text(), "Omega");
        if (!test.unreachable && test.passcode.isEmpty())
            program.picture("renamed-server-title.png");
    }
}

} // namespace
