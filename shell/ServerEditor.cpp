/*
 * Runs three overlays around one shared server pointer: the form, the delete confirmation and the
 * display settings. The server has to be set before willShow or willShowServerSettings, which fill
 * the widgets from it; the actions wired in the constructor later read the widgets back. A save
 * passes invalidField first, then settingsRecord makes one record that goes to the manager and,
 * when one is set, to the cloud. The server and the widgets are held in QPointers, which turn null
 * when their object is deleted.
 */
#include "shell/ServerEditor.h"

#include "connection/OrvixCloudManager.h"
#include "connection/SettingsValue.h"
#include "panels/Server.h"
#include "platform/Translations.h"
#include "platform/UserDefaults.h"
#include "shell/InterfaceFiles.h"
#include "shell/OverlayFade.h"
#include "shell/OverlayKeys.h"
#include "shell/ServerManager.h"
#include "shell/ShakeAnimation.h"

#include <QDateTime>
#include <QUuid>

namespace {

const QString displayModesKey = QStringLiteral("Display-Modes");

// isSpace also matches tabs and no-break spaces. The address is trimmed before it comes here, so
// only blanks inside it are found.
bool hasBlankOrControl(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; });
}

// A whole number from 1 to 65535, in decimal digits only.
std::optional<int> portNumber(const QString& text) {
    // The digit test is needed because toInt alone would take a sign, as in "+80". The empty text
    // has its own test because all_of is true for an empty range.
    if (text.isEmpty() ||
        !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool ok = false;
    const int port = text.toInt(&ok);
    // On overflow toInt clears ok, so a very long run of digits is refused just like 0 or 65536.
    // Leading zeros pass: "0080" gives 80.
    return ok && port >= 1 && port <= 65535 ? std::optional<int>(port) : std::nullopt;
}

// Validation and the saved record both go through here, so they agree on what an empty port means.
QString portText(const QString& typed) {
    const QString port = typed.trimmed();
    return port.isEmpty() ? QString::fromLatin1(ServerEditor::defaultPort) : port;
}

} // namespace

// A new entry needs the size raised here and in the header, and a row whose control has the same
// preference key; a key without a row is skipped.
const std::array<ServerEditor::RowKey, 8> ServerEditor::rowKeys{{{"cpu", "cpu"},
                                                                 {"memory", "memory"},
                                                                 {"sensors", "sensors"},
                                                                 {"uptime", "uptime"},
                                                                 {"disks", "disks"},
                                                                 {"activity", "activity"},
                                                                 {"network", "network"},
                                                                 {"load", "cpu"}}};

// Checks the fields from top to bottom and stops at the first fault, so a save flags one field at
// a time.
ServerEditor::Field ServerEditor::invalidField(const Form& form) {
    // Longer texts would not reach the other computers whole: a name is cut there, an address refused. They
    // are refused here too, where a limit of the field would cut a pasted text without a word.
    const QString name = form.name.trimmed();
    if (name.isEmpty() || name.size() > SettingsValue::maximumTextLength)
        return Field::Name;
    const QString address = form.address.trimmed();
    if (address.isEmpty() || address.size() > SettingsValue::maximumHostNameLength ||
        hasBlankOrControl(address))
        return Field::Address;
    if (!portNumber(portText(form.port)))
        return Field::Port;
    return Field::None;
}

// Expects a form that invalidField has passed; an unusable port would be written as "0". The port
// is turned into a number and back, so " 0443 " is stored as "443", and a time of 1.5 is stored as
// "1.500000".
QVariantMap ServerEditor::settingsRecord(const Form& form, bool sslBypass, const QString& uuid, double now) {
    return {{"name", form.name.trimmed()},
            {"address", form.address.trimmed()},
            {"port", QString::number(portNumber(portText(form.port)).value_or(0))},
            {"lastupdate", QString::number(now, 'f', 6)},
            {"ssl_bypass", sslBypass},
            {"uuid", uuid}};
}

ServerEditor::ServerEditor(ServerManager& manager) : m_manager(manager) {
    // Loading has to come first, because it fills the outlet pointers that the rest of the
    // constructor uses.
    InterfaceFiles::load(QStringLiteral("ServerEditor"), *this);
    m_saveButton->setTapaction(VNKTargetItem::itemWithTarget(this, &ServerEditor::save));
    m_closeButton->setTapaction(VNKTargetItem::itemWithTarget(this, &ServerEditor::close));
    m_deleteButton->setTapaction(VNKTargetItem::itemWithTarget(this, &ServerEditor::deleteServer));
    m_deleteCancelButton->setTapaction(VNKTargetItem::itemWithTarget(this, &ServerEditor::cancelDelete));
    m_serverSettingsDoneButton->setTapaction(
        VNKTargetItem::itemWithTarget(this, &ServerEditor::closeServerSettings));
    m_serverSettingsMakeDefaultButton->setTapaction(
        VNKTargetItem::itemWithTarget(this, &ServerEditor::serverSettingsMakeDefault));
    for (const QPointer<ServerSettingsRow>& row : m_rows) {
        ServerSettingsSegmentedControl* control = row->segment();
        // The lambda captures the control, so the one handler knows which row was changed.
        control->setTapaction(
            VNKTargetItem(this, [this, control](const QVariant&) { saveServerDisplayMode(control); }));
    }
    for (NSViewColored* overlay : {m_view.data(), m_deleteView.data(), m_serverSettingsView.data()})
        overlay->setBlockClicks(true);
    m_popover->setBlockClicks(true);
    OverlayKeys::bind(m_view, m_closeButton, m_saveButton);
    OverlayKeys::bind(m_deleteView, m_deleteCancelButton, m_deleteButton);
    // Done stands in for both buttons, as there is nothing to cancel here: each mode is saved as
    // soon as it is chosen.
    OverlayKeys::bind(m_serverSettingsView, m_serverSettingsDoneButton, m_serverSettingsDoneButton);
    // textEdited is emitted for the user's edits but not for setText, so filling the form in
    // willShow does not come through here.
    for (QLineEdit* field : {m_nameField.data(), m_addressField.data(), m_portField.data()})
        connect(field, &QLineEdit::textEdited, this, [this, field] { controlTextDidChange(field); });
}

// An overlay may already have gone with a parent widget; its QPointer is then null and the delete
// does nothing.
ServerEditor::~ServerEditor() {
    delete m_view;
    delete m_deleteView;
    delete m_serverSettingsView;
}

void ServerEditor::setOutlets(const Outlets& outlets) {
    m_view = outlets.view;
    m_popover = outlets.popover;
    m_nameField = outlets.nameField;
    m_addressField = outlets.addressField;
    m_portField = outlets.portField;
    m_deleteField = outlets.deleteField;
    m_saveButton = outlets.saveButton;
    m_closeButton = outlets.closeButton;
    m_sslBypassSwitch = outlets.sslBypassSwitch;
    m_deleteView = outlets.deleteView;
    m_deleteButton = outlets.deleteButton;
    m_deleteCancelButton = outlets.deleteCancelButton;
    m_serverSettingsView = outlets.serverSettingsView;
    m_serverSettingsPopover = outlets.serverSettingsPopover;
    m_serverSettingsMakeDefaultButton = outlets.serverSettingsMakeDefaultButton;
    m_serverSettingsDoneButton = outlets.serverSettingsDoneButton;
    // Clearing first lets a second call replace the rows instead of adding to them.
    m_rows.clear();
    for (ServerSettingsRow* row : outlets.rows)
        m_rows.append(row);
}

void ServerEditor::setCloudManager(OrvixCloudManager* cloud) {
    m_cloud = cloud;
}

Server* ServerEditor::server() const {
    return m_server;
}

// Takes no ownership and refreshes no widget; an overlay shows the new server only after its
// willShow method has run.
void ServerEditor::setServer(Server* server) {
    m_server = server;
}

// Compares with the key held by each row's control. The result is null when no living row has the
// key, so callers have to test it.
ServerSettingsRow* ServerEditor::serverSettingsRow(const QString& preferenceKey) const {
    for (const QPointer<ServerSettingsRow>& row : m_rows)
        if (row && row->segment()->preferenceKey() == preferenceKey)
            return row;
    return nullptr;
}

// Relies on the field being a direct child of its background, as addField builds it. With any
// other parent the cast gives null and flag does nothing.
InputFieldBackground* ServerEditor::backgroundOf(QLineEdit* field) const {
    return field ? qobject_cast<InputFieldBackground*>(field->parentWidget()) : nullptr;
}

void ServerEditor::flag(QLineEdit* field, bool error) {
    if (InputFieldBackground* background = backgroundOf(field)) {
        background->setError(error);
        background->update();
    }
}

// The form

void ServerEditor::willShow() {
    // Kept apart from m_server because that pointer turns null when the server is deleted. Without
    // this flag, save would take a vanished server for a new one and add it again.
    m_editing = m_server != nullptr;
    if (m_server) {
        m_nameField->setText(m_server->name());
        m_addressField->setText(m_server->address());
        m_portField->setText(QString::number(m_server->port()));
        m_sslBypassSwitch->setOn(m_server->sslBypass(), false);
        m_saveButton->setTitle(translatedString(QStringLiteral("Save")));
    } else {
        for (QLineEdit* field : {m_nameField.data(), m_addressField.data(), m_portField.data()})
            field->setText(QString());
        m_sslBypassSwitch->setOn(false, false);
        m_saveButton->setTitle(translatedString(QStringLiteral("Add Server")));
    }
    m_popover->setArrowPosition(0);
    // A refused save may have left a field flagged, and the setText calls above do not emit the
    // signal that clears it.
    for (QLineEdit* field : {m_nameField.data(), m_addressField.data(), m_portField.data()})
        flag(field, false);
    m_popover->update();
}

void ServerEditor::save() {
    // The server of an edit went away meanwhile: there is nothing left to save it to.
    if (m_editing && !m_server) {
        close();
        return;
    }
    const Form form{m_nameField->text(), m_addressField->text(), m_portField->text()};
    const Field invalid = invalidField(form);
    if (invalid != Field::None) {
        // Port is what remains after Name and Address, so a new Field value needs a branch of its
        // own here.
        QLineEdit* field = invalid == Field::Name      ? m_nameField.data()
                           : invalid == Field::Address ? m_addressField.data()
                                                       : m_portField.data();
        flag(field, true);
        shakeView(backgroundOf(field));
        field->setFocus();
        return;
    }
    // The form was copied before this point and settingsRecord puts in the default by itself; this
    // line only makes the field show what is being saved.
    if (m_portField->text().trimmed().isEmpty())
        m_portField->setText(QString::fromLatin1(defaultPort));
    // Seconds with a fraction: 1500 milliseconds become 1.5.
    const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    if (m_server) {
        // An edit keeps the uuid, which is how the record still names the same server.
        const QVariantMap record = settingsRecord(form, m_sslBypassSwitch->isOn(), m_server->uuid(), now);
        m_manager.updateServer(m_server, record);
        if (m_cloud)
            m_cloud->updateServerWithSettings(record);
    } else {
        // A new server gets a random uuid in upper case without braces. The record is made once,
        // so the manager and the cloud receive the same uuid and time.
        const QVariantMap record =
            settingsRecord(form, m_sslBypassSwitch->isOn(),
                           QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), now);
        m_manager.addServerWithSettings(record);
        if (m_cloud)
            m_cloud->addServerWithSettings(record);
    }
    close();
}

// Starts the fade and leaves the fields as they are; the next willShow refills them.
void ServerEditor::close() {
    OverlayFade::dismiss(m_view, QEasingCurve::InOutQuad);
}

void ServerEditor::controlTextDidChange(QLineEdit* field) {
    flag(field, false);
}

void ServerEditor::shakeView(QWidget* view) {
    ShakeAnimation::shake(view, ShakeAnimation::fieldOffsets());
}

// Deletion

void ServerEditor::deleteServer() {
    if (m_server) {
        // Copied before the removal, since the server may be gone afterwards while the cloud still
        // needs its uuid.
        const QString uuid = m_server->uuid();
        m_manager.removeServerWithUUID(uuid);
        if (m_cloud)
            m_cloud->delteServerWithUUID(uuid);
    }
    // Reached without a server too, so the confirmation closes either way.
    cancelDelete();
}

void ServerEditor::cancelDelete() {
    OverlayFade::dismiss(m_deleteView, QEasingCurve::InOutQuad);
}

// Display settings

QList<ServerSettingsRow*> ServerEditor::shownRows() const {
    QList<ServerSettingsRow*> shown;
    // Follows rowKeys rather than the order the rows were created in. isVisibleTo asks only
    // whether the row is hidden within the popover, so the answer holds even while the overlay
    // itself is not on screen.
    for (const RowKey& key : rowKeys)
        if (ServerSettingsRow* row = serverSettingsRow(QString::fromLatin1(key.preferenceKey));
            row && row->isVisibleTo(m_serverSettingsPopover))
            shown.append(row);
    return shown;
}

void ServerEditor::willShowServerSettings() {
    int shown = 0;
    for (const RowKey& key : rowKeys) {
        ServerSettingsRow* row = serverSettingsRow(QString::fromLatin1(key.preferenceKey));
        if (!row)
            continue;
        // Without a server no panel counts as present, and every row found is hidden.
        const bool present = m_server && m_server->interfaceWithKey(QString::fromLatin1(key.shownWith));
        row->setHidden(!present);
        if (!present)
            continue;
        ServerSettingsSegmentedControl* control = row->segment();
        // The mode serves directly as the segment's index, and saveServerDisplayMode stores the
        // index back as the mode.
        control->setSelectedIndex(m_server->modeForKey(control->preferenceKey()));
        control->updateState();
        // Only shown rows are counted, so hidden ones leave no gap: the third shown row is at 25
        // plus two row heights, whatever was skipped before it.
        row->setTop(25 + ServerSettingsRow::height * shown);
        ++shown;
    }
    // 126 is the 25 above the rows plus the footer's 101 from the interface file; these numbers
    // have to change together.
    m_serverSettingsPopover->setFixedHeight(126 + ServerSettingsRow::height * shown);
}

void ServerEditor::saveServerDisplayMode(ServerSettingsSegmentedControl* control) {
    if (!m_server)
        return;
    // The whole map is read, one key changed and the map written back, so the other panels keep
    // their modes. A missing value reads as an empty map.
    QVariantMap modes = m_server->preferenceForKey(displayModesKey).toMap();
    modes.insert(control->preferenceKey(), control->selectedIndex());
    m_server->setPreference(modes, displayModesKey);
    m_server->updateInterfaceModes();
}

void ServerEditor::serverSettingsMakeDefault() {
    // Collects the modes from the controls as they stand, with a key only for each row that is
    // shown.
    QVariantMap modes;
    for (ServerSettingsRow* row : shownRows())
        modes.insert(row->segment()->preferenceKey(), row->segment()->selectedIndex());
    // No rows shown: an empty default would take every server's layout back to the registered one.
    if (modes.isEmpty())
        return;
    m_manager.userDefaults().setObject(modes, displayModesKey);
    // The cast passes over connections that are not a Server, and the state test those that are
    // not connected.
    for (ServerCore* server : m_manager.connections())
        if (auto* shown = dynamic_cast<Server*>(server); shown && shown->state == ServerCore::Connected)
            shown->updateInterfaceModes();
}

void ServerEditor::closeServerSettings() {
    OverlayFade::dismiss(m_serverSettingsView, QEasingCurve::InOutQuad);
}
