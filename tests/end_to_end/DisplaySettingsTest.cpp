// The display settings of a server connected to the simulated agent: the rows of the panels it has, a click
// that hides or shows a panel at once and is kept as the server's own choice, and the choices made the
// default for every server.
#include "RunningProgram.h"
#include "TestSupport.h"
#include "connection/RemoteConnectionOVS.h"
#include "kit/ViewAnimation.h"
#include "panels/Server.h"
#include "panels/StatInterface.h"
#include "shell/OrvixViewController.h"
#include "shell/ServerEditor.h"
#include "shell/ServerManager.h"
#include "simulator/SimulatedAgent.h"

#include <gtest/gtest.h>

namespace {

class DisplaySettings : public testing::Test {
protected:
    DisplaySettings() {
        agent.start();
        program = std::make_unique<RunningProgram>(
            "display-settings", QVariantList{RunningProgram::serverRecord("sim", "Simulated", agent.port())});
    }

    Server* server() { return program->server("sim"); }
    ServerEditor& editor() { return program->delegate().viewController()->sharedServerEditor(); }
    bool shown(QWidget* overlay) {
        return overlay->parentWidget() == program->delegate().viewController()->view();
    }

    bool connect() {
        RunningProgram::click(server()->sourceListItem());
        // The panels are all made and placed once the first data set's step is over.
        return TestSupport::waitUntil([&] {
            return program->shownPage() == server()->viewController() && server()->interfaceWithKey("cpu") &&
                   !server()->connection()->handlingReply();
        });
    }

    bool inColumns(StatInterface* panel) {
        for (const auto& items : {server()->view()->column1Items(), server()->view()->column2Items()})
            for (const ServerColumnView::Item& item : items)
                if (item.view == panel->view())
                    return true;
        return false;
    }

    // A click on the row's control at a fraction of its width.
    void choose(const QString& key, qreal fraction) {
        ServerSettingsSegmentedControl* control = editor().serverSettingsRow(key)->segment();
        RunningProgram::clickAt(control, QPointF(control->width() * fraction, 20));
    }

    SimulatedAgent agent;
    std::unique_ptr<RunningProgram> program;
};

TEST_F(DisplaySettings, TheRowsOfTheServersPanelsSitOneUnderTheOther) {
    ASSERT_TRUE(connect());
    RunningProgram::click(program->delegate().serverSettingsButton());
    ServerEditor& editor = this->editor();
    ASSERT_TRUE(shown(editor.serverSettingsView()));
    int shownRows = 0;
    for (const ServerEditor::RowKey& key : ServerEditor::rowKeys) {
        ServerSettingsRow* row = editor.serverSettingsRow(key.preferenceKey);
        const bool present = server()->interfaceWithKey(key.shownWith) != nullptr;
        EXPECT_EQ(row->isVisibleTo(editor.serverSettingsPopover()), present) << key.preferenceKey;
        if (!present)
            continue;
        EXPECT_EQ(row->top(), 25 + 42 * shownRows) << key.preferenceKey;
        EXPECT_EQ(row->segment()->selectedIndex(), server()->modeForKey(key.preferenceKey));
        ++shownRows;
    }
    // The load row comes with the CPU panel.
    EXPECT_TRUE(editor.serverSettingsRow("load")->isVisibleTo(editor.serverSettingsPopover()));
    EXPECT_EQ(editor.serverSettingsPopover()->height(), 126 + 42 * shownRows);
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return ViewAnimation::alpha(editor.serverSettingsView()) == 1.0; }));
    program->picture("display-settings.png");

    RunningProgram::click(editor.serverSettingsDoneButton());
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !shown(editor.serverSettingsView()); }));
}

TEST_F(DisplaySettings, AChoiceChangesThePanelAtOnceAndStaysTheServersOwn) {
    ASSERT_TRUE(connect());
    program->delegate().viewController()->serverSettings();
    StatInterface* cpu = server()->interfaceWithKey("cpu");
    ASSERT_TRUE(inColumns(cpu));

    choose("cpu", 0.1);
    EXPECT_EQ(cpu->mode(), 0);
    EXPECT_FALSE(inColumns(cpu));
    EXPECT_EQ(server()->preferenceForKey("Display-Modes"), (QVariantMap{{"cpu", 0}}));
    // Off is named, not the size shown before.
    EXPECT_EQ(editor().serverSettingsRow("cpu")->segment()->sizeLabel()->text(), "Off");

    choose("cpu", 0.9);
    EXPECT_EQ(cpu->mode(), 1);
    EXPECT_TRUE(inColumns(cpu));
    // Large for the load row, the right third of its three positions.
    choose("load", 0.9);
    EXPECT_EQ(server()->preferenceForKey("Display-Modes"), (QVariantMap{{"cpu", 1}, {"load", 2}}));
    EXPECT_EQ(editor().serverSettingsRow("load")->segment()->sizeLabel()->text(), "Large");
}

TEST_F(DisplaySettings, MakingTheDefaultWritesTheShownRowsOnly) {
    ASSERT_TRUE(connect());
    program->delegate().viewController()->serverSettings();
    choose("cpu", 0.1);
    RunningProgram::click(editor().serverSettingsMakeDefaultButton());
    const QVariantMap defaults = program->defaults().dictionaryForKey("Display-Modes");
    QVariantMap expected;
    for (const ServerEditor::RowKey& key : ServerEditor::rowKeys)
        if (server()->interfaceWithKey(key.shownWith))
            expected.insert(key.preferenceKey, server()->modeForKey(key.preferenceKey));
    EXPECT_EQ(defaults, expected);
    EXPECT_EQ(defaults.value("cpu"), 0);
    EXPECT_FALSE(defaults.contains("updater"));
}

} // namespace
