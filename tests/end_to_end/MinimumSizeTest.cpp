// The main window at its least size, in English and in German, with every panel of the simulated agent
// large: the title stays clear of the menus, the tiles keep their width and fit the page, the texts of the
// tiles and the range tabs are not cut, and the display settings of all panels fit over the window.
#include "RunningProgram.h"
#include "TestSupport.h"
#include "connection/RemoteConnectionOVS.h"
#include "graphs/HistoryGraph.h"
#include "graphs/HistoryGraphContainer.h"
#include "kit/NSLabel.h"
#include "kit/VNKButton.h"
#include "kit/ViewAnimation.h"
#include "kit/ZADWindow.h"
#include "panels/Server.h"
#include "panels/StatInterfaceCPU.h"
#include "platform/PropertyList.h"
#include "shell/MainInterface.h"
#include "shell/OrvixViewController.h"
#include "shell/ServerEditor.h"
#include "shell/SettingsController.h"
#include "shell/VKNavigationController.h"
#include "simulator/SimulatedAgent.h"

#include <QFontMetricsF>
#include <QMenuBar>

#include <gtest/gtest.h>

namespace {

// The texts of the strings table: what the program shows of its own, as opposed to the agent's names.
QSet<QString> tableTexts(const QString& language) {
    QSet<QString> texts;
    const QVariantMap table = PropertyList::readFile(":/" + language + ".lproj/Localizable.strings").toMap();
    for (const QVariant& text : table)
        texts.insert(text.toString());
    return texts;
}

// The program's own texts in the labels under the view that do not fit their labels.
std::string cutLabels(const QWidget* root, const QSet<QString>& texts) {
    QStringList cut;
    for (const NSLabel* label : root->findChildren<NSLabel*>())
        if (label->isVisibleTo(root) && texts.contains(label->text()) &&
            label->sizeWithAttributes().width() > label->width() + 0.5)
            cut.append(QStringLiteral("%1 (%2 in %3)")
                           .arg(label->text())
                           .arg(label->sizeWithAttributes().width())
                           .arg(label->width()));
    return cut.join(QStringLiteral(", ")).toStdString();
}

class MinimumSize : public testing::TestWithParam<const char*> {
protected:
    MinimumSize() : agent(stillAgent()) {
        UserDefaults::standardUserDefaults().registerDefaults({{"NSLanguages", QStringList{GetParam()}}});
        agent.start();
    }

    // Figures that stay as they are: a value's width takes room from its label, so the check is made on
    // figures of a known width.
    static AgentOptions stillAgent() {
        AgentOptions options;
        options.clock = [] { return 1.8e9; };
        return options;
    }
    ~MinimumSize() override {
        UserDefaults::standardUserDefaults().registerDefaults({{"NSLanguages", QStringList{"en"}}});
    }

    SimulatedAgent agent;
};

TEST_P(MinimumSize, ThePageAndTheOverlaysLayOutWhole) {
    RunningProgram program("minimum-size",
                           {RunningProgram::serverRecord("sim",
                                                         "A server with a name as long as a sentence "
                                                         "that goes on and on",
                                                         agent.port())});
    QVariantMap large;
    for (const char* key : {"cpu", "memory", "load", "uptime", "network", "activity", "sensors", "disks"})
        large.insert(key, 2);
    program.defaults().setObject(large, "Display-Modes");
    AppDelegate& app = program.delegate();
    ZADWindow* window = app.window();
    window->resize(1, 1);
    ASSERT_EQ(window->size(), MainInterface::minimumWindowSize);

    Server* server = program.server("sim");
    RunningProgram::click(server->sourceListItem());
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            return program.shownPage() == server->viewController() && server->interfaceWithKey("sensors") &&
                   !server->connection()->handlingReply();
        },
        60000));
    EXPECT_FALSE(app.titleLabel()->geometry().intersects(app.interface().menuBar->geometry()));
    EXPECT_GT(app.titleLabel()->width(), 200) << "room for a title";

    // Each column of tiles keeps the tiles' width and ends inside the page.
    ServerColumnView* page = server->view();
    for (const auto& column : {page->column1Items(), page->column2Items()}) {
        ASSERT_FALSE(column.isEmpty());
        for (const ServerColumnView::Item& tile : column) {
            EXPECT_GE(tile.view->width(), 320);
            EXPECT_GE(tile.view->height(), 40);
        }
        EXPECT_LE(column.last().view->geometry().bottom(), page->height());
    }
    // Drawn once, so that every row has laid out its texts.
    program.picture(QStringLiteral("minimum-size-%1.png").arg(GetParam()));
    const QSet<QString> texts = tableTexts(GetParam());
    EXPECT_EQ(cutLabels(page, texts), "");

    // The range tabs of a details page.
    qobject_cast<StatInterfaceCPU*>(server->interfaceWithKey("cpu"))->selectDetails();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return program.shownPage() != server->viewController(); }));
    QWidget* details = program.shownPage()->view();
    // The page slides in; its tabs are laid out for the page's width once it stands.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return details->geometry() == app.viewController()->statNavigation()->view()->rect(); }));
    auto* container = details->findChild<HistoryGraphContainer*>();
    ASSERT_NE(container, nullptr);
    for (VNKButton* tab : container->buttons()) {
        tab->grab();
        EXPECT_LE(QFontMetricsF(tab->font()).horizontalAdvance(tab->title()), tab->textRect().width())
            << tab->title().toStdString();
    }
    EXPECT_EQ(cutLabels(details, texts), "");

    // The display settings of a server with every panel.
    app.viewController()->serverSettings();
    ServerEditor& editor = app.viewController()->sharedServerEditor();
    QWidget* popover = editor.serverSettingsPopover();
    ASSERT_EQ(popover->height(), 126 + 42 * 8);
    EXPECT_TRUE(editor.serverSettingsView()->rect().contains(popover->geometry()));
    editor.closeServerSettings();

    // The settings sheet, its captions and links whole.
    app.viewController()->settings();
    SettingsController& sheet = app.viewController()->sharedSettingsController();
    EXPECT_TRUE(sheet.view()->rect().contains(sheet.content()->geometry()));
    EXPECT_EQ(cutLabels(sheet.content(), texts), "");
    for (VNKButton* link : {sheet.helpButton(), sheet.twitterButton()}) {
        link->grab();
        EXPECT_LE(QFontMetricsF(link->font()).horizontalAdvance(link->title()), link->textRect().width())
            << link->title().toStdString();
    }
    EXPECT_TRUE(TestSupport::waitUntil([&] { return ViewAnimation::alpha(sheet.view()) == 1.0; }));
    program.picture(QStringLiteral("minimum-size-settings-%1.png").arg(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Languages, MinimumSize, testing::Values("en", "de"));

} // namespace
