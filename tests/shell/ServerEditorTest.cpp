// The server editor over the main window, with the real server list and a cloud mirror whose folder is the
// test's own: what a form may save, and adding, editing and deleting reaching the saved servers and the
// cloud.
#include "shell/ServerEditor.h"

#include "TestSupport.h"
#include "connection/OrvixCloudManager.h"
#include "connection/ServerManagerCore.h"
#include "kit/ViewAnimation.h"
#include "panels/Server.h"
#include "platform/CloudDatabase.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "shell/AppEnvironment.h"
#include "shell/OrvixViewController.h"
#include "shell/ServerManager.h"
#include "shell/ShakeAnimation.h"
#include "shell/VKNavigationController.h"
#include "shell/WelcomeViewController.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

using Field = ServerEditor::Field;

// A host name of that many characters, in labels of at most 63 as DNS has them.
QString hostName(int length) {
    // Each 64th character is a dot, so labels are 63 characters long. At 253 the last label has 61
    // characters and at 254 it has 62, so the longer name breaks the limit on the whole length and
    // not the one on a label. A length that is a multiple of 64 would end in a dot.
    QString name;
    while (name.size() < length)
        name += name.size() % 64 == 63 ? '.' : 'h';
    return name;
}

// One field is reported per form, and the name comes before the address: an entirely empty form
// flags the name. Texts are judged after trimming, so 253 characters between two spaces still
// pass. An empty port is allowed because the default stands in for it, while a sign is refused
// even when the number itself would be in range.
TEST(ServerEditorForm, TheFirstFieldThatCannotBeSavedIsFlagged) {
    const struct {
        ServerEditor::Form form;
        Field expected;
    } cases[] = {
        {{"", "", ""}, Field::Name},
        {{"   ", "host", ""}, Field::Name},
        {{"Alpha", "", "80"}, Field::Address},
        {{"Alpha", "  ", "80"}, Field::Address},
        {{"Alpha", "my host", ""}, Field::Address},
        {{"Alpha", "host\tname", ""}, Field::Address},
        {{"Alpha", "host\x01", ""}, Field::Address},
        {{"Alpha", "host", "abc"}, Field::Port},
        {{"Alpha", "host", "51o9"}, Field::Port},
        {{"Alpha", "host", "0"}, Field::Port},
        {{"Alpha", "host", "65536"}, Field::Port},
        {{"Alpha", "host", "-80"}, Field::Port},
        {{"Alpha", "host", "+80"}, Field::Port},
        {{"Alpha", "host", "80 81"}, Field::Port},
        {{"Alpha", "host", "99999999999"}, Field::Port},
        {{"Alpha", "host", ""}, Field::None},
        {{"Alpha", " host.example.com ", " 5109 "}, Field::None},
        {{"Alpha", "::1", "65535"}, Field::None},
        {{"Alpha", "10.0.0.1", "1"}, Field::None},
        // As long as a host name or a kept name may be, and one character longer.
        {{"Alpha", hostName(253), ""}, Field::None},
        {{"Alpha", " " + hostName(253) + " ", ""}, Field::None},
        {{"Alpha", hostName(254), ""}, Field::Address},
        {{QString(128, 'n'), "host", ""}, Field::None},
        {{" " + QString(128, 'n') + " ", "host", ""}, Field::None},
        {{QString(129, 'n'), "host", ""}, Field::Name},
    };
    for (const auto& example : cases)
        EXPECT_EQ(ServerEditor::invalidField(example.form), example.expected)
            << example.form.name.toStdString() << "|" << example.form.address.toStdString() << "|"
            << example.form.port.toStdString();
}

TEST(ServerEditorForm, TheRecordHoldsTheTrimmedTextsAndTheDefaultPort) {
    // The time is passed in, which lets the test compare the whole record. A fraction of .25 is
    // exact in binary, so its six decimals are predictable.
    const QVariantMap record =
        ServerEditor::settingsRecord({" Alpha ", " host ", ""}, true, "ID", 1700000000.25);
    EXPECT_EQ(record, (QVariantMap{{"name", "Alpha"},
                                   {"address", "host"},
                                   {"port", "5109"},
                                   {"lastupdate", "1700000000.250000"},
                                   {"ssl_bypass", true},
                                   {"uuid", "ID"}}));
    // The port is stored as the number it stands for, without the leading zero.
    EXPECT_EQ(ServerEditor::settingsRecord({"A", "h", "08080"}, false, "ID", 0).value("port"), "8080");
}

// A record with the same keys that settingsRecord writes; port and lastupdate are texts here too.
QVariantMap savedServer(const QString& uuid, const QString& name) {
    return {{"uuid", uuid}, {"name", name},        {"address", "127.0.0.1"},
            {"port", "1"},  {"lastupdate", "1.0"}, {"ssl_bypass", false}};
}

// Sets up the main window, its server manager and a cloud mirror, all working in one fresh folder,
// with the server "alpha" already saved. The order of the members matters: the folder comes first
// because the defaults and the cloud are built from its path, and the mirror comes last, so it is
// destroyed while the manager, defaults, cloud and notifications it was given still exist.
class ServerEditorTest : public testing::Test {
protected:
    ServerEditorTest()
        : folder(TestSupport::freshFolder("server-editor"))
        , defaults(folder + "/defaults.json")
        , cloud(folder + "/cloud", std::chrono::milliseconds(20), &ServerRecord::summary) {
        // Has to be in the defaults before the controller is built: the tests expect "alpha" in
        // the list without loading it themselves.
        defaults.setObject(QVariantList{savedServer("alpha", "Alpha")}, "servers");
        defaults.setObject(1, "iCloud Sync");
        AppEnvironment environment;
        environment.defaults = &defaults;
        environment.cloudDatabase = &cloud;
        environment.notifications = &notifications;
        controller = std::make_unique<OrvixViewController>(environment);
        manager = controller->serverManager();
        mirror = std::make_unique<OrvixCloudManager>(*manager, defaults, cloud, notifications);
        // The mirror needs the controller's server manager, so it is made after the controller and
        // handed over here.
        controller->setCloudManager(mirror.get());
        controller->view()->resize(900, 600);
        controller->view()->show();
    }

    ServerEditor& editor() { return controller->sharedServerEditor(); }
    // Null both for an unknown identifier and for a server that is not a panel Server, so tests
    // that expect a server check for null or rely on "alpha" being there.
    Server* server(const QString& uuid) { return dynamic_cast<Server*>(manager->serverWithUUID(uuid)); }

    void fill(const QString& name, const QString& address, const QString& port) {
        editor().nameField()->setText(name);
        editor().addressField()->setText(address);
        editor().portField()->setText(port);
    }

    // A press and a release at the centre, sent straight to the view. No hit testing takes place,
    // so it works while an overlay is still fading in.
    static void click(QWidget* view) {
        const QPointF centre = QRectF(view->rect()).center();
        QMouseEvent press(QEvent::MouseButtonPress, centre, view->mapToGlobal(centre), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, centre, view->mapToGlobal(centre), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view, &release);
    }

    // The cloud's records as another computer that syncs the folder reads them.
    QList<CloudRecord> cloudRecords() {
        // A second database over the same folder sees what has really been written there, not what
        // the fixture's own database still holds back.
        CloudDatabase elsewhere(cloud.folder());
        QList<CloudRecord> found;
        bool done = false;
        elsewhere.performQuery(CloudQuery::current("Server"),
                               [&](const QList<CloudRecord>& records, const CloudError&) {
                                   found = records;
                                   done = true;
                               });
        // The callback writes to the locals by reference, so the answer has to be waited for
        // before they are returned. The error is ignored: a failed query looks like whatever
        // records came with it.
        TestSupport::waitUntil([&] { return done; });
        return found;
    }

    CloudRecord cloudRecord(const QString& uuid) {
        for (const CloudRecord& record : cloudRecords())
            if (record.objectForKey("uuid") == uuid)
                return record;
        // An empty record stands for "not found"; tests poll isNull() on it until the upload has
        // arrived.
        return {};
    }

    // An overlay counts as shown while it is a child of the main view. It is taken out only after
    // its closing animation, which is why tests wait for this to turn false but can check for true
    // at once.
    bool shown(QWidget* overlay) const { return overlay->parentWidget() == controller->view(); }

    QString folder;
    UserDefaults defaults;
    CloudDatabase cloud;
    NotificationCenter notifications;
    std::unique_ptr<OrvixViewController> controller;
    ServerManager* manager = nullptr;
    std::unique_ptr<OrvixCloudManager> mirror;
};

TEST_F(ServerEditorTest, AddingSavesTheServerWithTheDefaultPortAndMirrorsIt) {
    controller->addServer();
    ServerEditor& form = editor();
    ASSERT_TRUE(shown(form.view()));
    EXPECT_EQ(form.view()->geometry(), controller->view()->rect());
    EXPECT_EQ(form.saveButton()->title(), "Add Server");
    // The form is in place immediately and fades in afterwards.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return ViewAnimation::alpha(form.view()) == 1.0; }));

    fill(" Beta ", "beta.example.com", "");
    click(form.saveButton());
    // The empty port is the default one, in the field too.
    EXPECT_EQ(form.portField()->text(), "5109");
    const QVariantList saved = defaults.arrayForKey("servers");
    // "alpha" from the fixture and the new server, which is appended at the end.
    ASSERT_EQ(saved.size(), 2);
    const QVariantMap record = saved[1].toMap();
    EXPECT_EQ(record.value("name"), "Beta");
    EXPECT_EQ(record.value("port"), "5109");
    // The identifier is made when the form is saved, so the test has to read it back from the
    // stored record.
    const QString uuid = record.value("uuid").toString();
    ASSERT_NE(server(uuid), nullptr);
    EXPECT_EQ(server(uuid)->port(), 5109);
    EXPECT_EQ(controller->serverList()->items().size(), 2);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !shown(form.view()); }));

    const CloudRecord mirrored = cloudRecord(uuid);
    EXPECT_EQ(mirrored.objectForKey("name"), "Beta");
    EXPECT_EQ(mirrored.objectForKey("address"), "beta.example.com");
    // A number in the cloud, although the saved list keeps the port as text.
    EXPECT_EQ(mirrored.objectForKey("port"), 5109);

    // Each addition is a new server.
    controller->addServer();
    // The same name, address and port again: equal settings are not taken for a duplicate, and the
    // identifier tells the two servers apart.
    fill("Beta", "beta.example.com", "5109");
    form.save();
    ASSERT_EQ(defaults.arrayForKey("servers").size(), 3);
    EXPECT_NE(defaults.arrayForKey("servers")[2].toMap().value("uuid"), uuid);
}

TEST_F(ServerEditorTest, AFieldThatCannotBeSavedIsFlaggedAndShakenAndNothingIsSaved) {
    controller->addServer();
    ServerEditor& form = editor();
    // The address is empty as well, yet only the name may be flagged: the check stops at the first
    // field that fails.
    fill("", "", "");
    form.save();
    EXPECT_TRUE(form.backgroundOf(form.nameField())->error());
    EXPECT_FALSE(form.backgroundOf(form.addressField())->error());

    // A port that is no port is flagged as well, and the field shakes about its place.
    fill("Gamma", "gamma", "http");
    InputFieldBackground* port = form.backgroundOf(form.portField());
    // Noted before saving, because the shake moves the background and has to bring it back exactly
    // here.
    const QPoint home = port->pos();
    form.save();
    EXPECT_TRUE(port->error());
    EXPECT_EQ(ShakeAnimation::shakingOffsets(port), ShakeAnimation::fieldOffsets());
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !ShakeAnimation::shakingOffsets(port); }));
    EXPECT_EQ(port->pos(), home);
    // Still just "alpha", and the form stays open for a correction.
    EXPECT_EQ(defaults.arrayForKey("servers").size(), 1);
    EXPECT_TRUE(shown(form.view()));

    // Typing takes the flag away at once.
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(form.portField(), &backspace);
    EXPECT_FALSE(port->error());
}

TEST_F(ServerEditorTest, TheLongestHostNameSavedIsMergedOnAnotherComputerAndALongerOneIsRefused) {
    controller->addServer();
    // The longest address the form accepts has to survive the whole way: form, saved list, cloud
    // folder and the other computer's list.
    fill("Far", hostName(253), "");
    editor().save();
    ASSERT_EQ(defaults.arrayForKey("servers").size(), 2);
    const QString uuid = defaults.arrayForKey("servers")[1].toMap().value("uuid").toString();
    // Until the record can be read from the folder, the other computer would have nothing to
    // merge.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !cloudRecord(uuid).isNull(); }));

    // Another computer that syncs the cloud folder.
    UserDefaults otherDefaults(TestSupport::freshFolder("server-editor-other") + "/defaults.json");
    otherDefaults.setObject(true, "iCloud Sync");
    ServerManagerCore otherServers(otherDefaults);
    CloudDatabase otherCloud(cloud.folder(), std::chrono::milliseconds(20));
    NotificationCenter otherNotifications;
    OrvixCloudManager otherMirror(otherServers, otherDefaults, otherCloud, otherNotifications);
    // Starts the other mirror's work; the merge finishes later, hence the wait.
    otherMirror.checkCredentials();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return otherServers.serverWithUUID(uuid) != nullptr; }));
    // Compared in full, so a shortened address would be noticed as well.
    EXPECT_EQ(otherServers.serverWithUUID(uuid)->address(), hostName(253));

    controller->addServer();
    // One character more is refused on this computer already, before it reaches the saved list:
    // the count stays at two, "alpha" and "Far".
    fill("Farther", hostName(254), "");
    InputFieldBackground* address = editor().backgroundOf(editor().addressField());
    editor().save();
    EXPECT_TRUE(address->error());
    EXPECT_EQ(ShakeAnimation::shakingOffsets(address), ShakeAnimation::fieldOffsets());
    EXPECT_EQ(defaults.arrayForKey("servers").size(), 2);
    EXPECT_TRUE(shown(editor().view()));
}

TEST_F(ServerEditorTest, EditingKeepsTheIdentifierAndReachesTheListAndTheCloud) {
    // The fixture puts "alpha" in the defaults only. Mirroring it first means the edit below has
    // to change a record that exists instead of creating one.
    mirror->addServerWithSettings(savedServer("alpha", "Alpha"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !cloudRecord("alpha").isNull(); }));

    server("alpha")->edit();
    ServerEditor& form = editor();
    EXPECT_EQ(form.nameField()->text(), "Alpha");
    EXPECT_EQ(form.portField()->text(), "1");
    EXPECT_EQ(form.saveButton()->title(), "Save");
    EXPECT_TRUE(shown(form.view()));

    fill("Alpha Prime", "10.0.0.7", "6000");
    form.save();
    // Looked up by the old identifier: a new one would leave this lookup without a server.
    EXPECT_EQ(server("alpha")->name(), "Alpha Prime");
    EXPECT_EQ(server("alpha")->port(), 6000);
    const QVariantMap stored = defaults.arrayForKey("servers").value(0).toMap();
    EXPECT_EQ(stored.value("uuid"), "alpha");
    EXPECT_EQ(stored.value("address"), "10.0.0.7");
    // The saved list changes during save(), while the cloud record follows later and has to be
    // polled.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return cloudRecord("alpha").objectForKey("port") == 6000; }));
    EXPECT_EQ(cloudRecord("alpha").objectForKey("name"), "Alpha Prime");
}

TEST_F(ServerEditorTest, AddingReplacesAnEditButNotAnAddAlreadyOpen) {
    server("alpha")->edit();
    controller->addServer();
    // A form for adding has no server, and the texts of the edited one must be gone from its
    // fields.
    EXPECT_EQ(editor().server(), nullptr);
    EXPECT_TRUE(editor().nameField()->text().isEmpty());

    // Asking to add again while that form is open must not clear what has been typed.
    editor().nameField()->setText("typed");
    controller->addServer();
    EXPECT_EQ(editor().nameField()->text(), "typed");
}

TEST_F(ServerEditorTest, DeletingAsksFirstThenRemovesTheServerHereAndMarksItInTheCloud) {
    mirror->addServerWithSettings(savedServer("alpha", "Alpha"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !cloudRecord("alpha").isNull(); }));
    // Selected so that there is an entry in "selected-servers" for the deletion to remove.
    manager->selectServer(server("alpha"));

    // Opens the question and deletes nothing yet; the click on a button decides.
    server("alpha")->deleteServer();
    ServerEditor& editor = this->editor();
    EXPECT_TRUE(shown(editor.deleteView()));
    EXPECT_EQ(editor.deleteField()->text(), "Delete “Alpha”?");
    // Cancelling keeps everything.
    click(editor.deleteCancelButton());
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !shown(editor.deleteView()); }));
    ASSERT_NE(server("alpha"), nullptr);

    // Asked again after the cancel, so the overlay must be usable a second time.
    server("alpha")->deleteServer();
    click(editor.deleteButton());
    EXPECT_EQ(server("alpha"), nullptr);
    EXPECT_TRUE(defaults.arrayForKey("servers").isEmpty());
    // The identifier stays behind in this list when the server itself is gone.
    EXPECT_EQ(defaults.arrayForKey("deletedServers"), QVariantList{"alpha"});
    EXPECT_TRUE(defaults.arrayForKey("selected-servers").isEmpty());
    EXPECT_TRUE(controller->serverList()->items().isEmpty());
    // With the selected server deleted, the first page has to be the welcome page again and not
    // one of the server that no longer exists.
    EXPECT_EQ(controller->statNavigation()->viewControllers().value(0), controller->welcomeView());
    // The cloud record is kept and marked with deleted = 1; it does not vanish, so other computers
    // can still find it.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return cloudRecord("alpha").objectForKey("deleted") == 1; }));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !shown(editor.deleteView()); }));
}

TEST_F(ServerEditorTest, AServerWithoutPanelsShowsNoDisplaySettingsRows) {
    // Display settings are a server's: with none selected they do not open.
    controller->serverSettings();
    ServerEditor& editor = this->editor();
    EXPECT_FALSE(shown(editor.serverSettingsView()));

    manager->selectServer(server("alpha"));
    controller->serverSettings();
    EXPECT_TRUE(shown(editor.serverSettingsView()));
    // Visibility is asked relative to the popover, so a row hidden in it is told apart from a
    // popover that is not on screen itself.
    for (const ServerEditor::RowKey& key : ServerEditor::rowKeys)
        EXPECT_FALSE(
            editor.serverSettingsRow(key.preferenceKey)->isVisibleTo(editor.serverSettingsPopover()));
    EXPECT_EQ(editor.serverSettingsPopover()->height(), 126);
    // The buttons stay at the bottom of the smaller popover.
    EXPECT_EQ(editor.serverSettingsDoneButton()->parentWidget()->geometry().bottom(), 125);

    // With no rows there is nothing to make the default of: every server keeps its layout.
    const QVariantMap modes{{"cpu", 2}, {"network", 0}};
    defaults.setObject(modes, "Display-Modes");
    click(editor.serverSettingsMakeDefaultButton());
    EXPECT_EQ(defaults.dictionaryForKey("Display-Modes"), modes);
}

TEST_F(ServerEditorTest, AServerThatWentAwayWhileItsFormWasOpenIsNotBroughtBack) {
    server("alpha")->edit();
    // Removes the server behind the form's back, as a deletion arriving from elsewhere would.
    manager->removeServerWithUUID("alpha");
    // No event loop is running here, so deferred deletions are carried out by hand. Without this
    // the server object would still exist and the form would still point to it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // An add form has no server either, so save() cannot go by this alone: it has to remember that
    // the form was opened for an edit, or it would add "alpha" as a new server.
    ASSERT_EQ(editor().server(), nullptr);
    // All three texts are valid, so it is not the field check that keeps the server from being
    // saved.
    fill("Alpha", "127.0.0.1", "1");
    editor().save();
    EXPECT_TRUE(defaults.arrayForKey("servers").isEmpty());
    // Checked beside the defaults, since a server could come back in the running list without
    // being stored.
    EXPECT_TRUE(manager->connections().isEmpty());
}

} // namespace
