#pragma once

#include "kit/InputFieldBackground.h"
#include "kit/NSLabel.h"
#include "kit/NSViewColored.h"
#include "kit/PopoverBackground.h"
#include "kit/Switch.h"
#include "kit/VNKButton.h"
#include "shell/ServerSettingsRow.h"

#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <array>
#include <optional>

class OrvixCloudManager;
class Server;
class ServerManager;

// The overlays about one server entered by hand, over the dimmed window: the form that adds or edits it
// (name, address, port, TLS bypass), the confirmation of its deletion, and the display settings of its
// panels. A saved form goes to the server list and to the cloud mirror; a form that is not complete, or
// whose address or port could not be used, flags and shakes the field at fault and saves nothing.
class ServerEditor : public QObject {
    Q_OBJECT
public:
    static constexpr const char* defaultPort = "5109";
    // The panel keys of the display settings' rows, in the order they are shown, each with the key of the
    // panel whose presence shows the row (the load row comes with the CPU panel).
    struct RowKey {
        const char* preferenceKey;
        const char* shownWith;
    };
    static const std::array<RowKey, 8> rowKeys;

    // The form's fields as typed, and what saving them makes of them.
    struct Form {
        QString name;
        QString address;
        QString port;
    };
    enum class Field { None, Name, Address, Port };
    // The first field that cannot be saved: a name empty or longer than the settings keep, an address empty,
    // longer than a host name may be or with blanks or control characters inside, a port that is not a whole
    // number from 1 to 65535. Blanks around the texts do not count, and an empty port is the default one.
    static Field invalidField(const Form& form);
    // The settings record of a valid form: the texts without the blanks around them, the port as a
    // decimal text, "lastupdate" the time given as text, "ssl_bypass" and "uuid".
    static QVariantMap settingsRecord(const Form& form, bool sslBypass, const QString& uuid, double now);

    // The cloud mirror is the program's; it may come after the editor, or not at all.
    explicit ServerEditor(ServerManager& manager);
    ~ServerEditor() override;
    void setCloudManager(OrvixCloudManager* cloud);

    // The server the next overlay is about; none for a new one.
    Server* server() const;
    void setServer(Server* server);

    // The form, emptied for a new server or filled from the server.
    void willShow();
    void save();
    void close();
    void shakeView(QWidget* view);
    // Typing in a flagged field takes the flag away.
    void controlTextDidChange(QLineEdit* field);

    // The deletion, once confirmed: the server leaves the list and the cloud.
    void deleteServer();
    void cancelDelete();

    // Display settings: the rows of the server's panels at their modes.
    void willShowServerSettings();
    void saveServerDisplayMode(ServerSettingsSegmentedControl* control);
    // The shown modes become everyone's default.
    void serverSettingsMakeDefault();
    void closeServerSettings();

    NSViewColored* view() const { return m_view; }
    PopoverBackground* popover() const { return m_popover; }
    QLineEdit* nameField() const { return m_nameField; }
    QLineEdit* addressField() const { return m_addressField; }
    QLineEdit* portField() const { return m_portField; }
    NSLabel* deleteField() const { return m_deleteField; }
    VNKButton* saveButton() const { return m_saveButton; }
    VNKButton* closeButton() const { return m_closeButton; }
    Switch* sslBypassSwitch() const { return m_sslBypassSwitch; }
    NSViewColored* deleteView() const { return m_deleteView; }
    VNKButton* deleteButton() const { return m_deleteButton; }
    VNKButton* deleteCancelButton() const { return m_deleteCancelButton; }
    NSViewColored* serverSettingsView() const { return m_serverSettingsView; }
    PopoverBackground* serverSettingsPopover() const { return m_serverSettingsPopover; }
    VNKButton* serverSettingsMakeDefaultButton() const { return m_serverSettingsMakeDefaultButton; }
    VNKButton* serverSettingsDoneButton() const { return m_serverSettingsDoneButton; }
    // The row of a panel key.
    ServerSettingsRow* serverSettingsRow(const QString& preferenceKey) const;
    InputFieldBackground* backgroundOf(QLineEdit* field) const;

    // The outlets, connected by the interface file "ServerEditor".
    struct Outlets {
        NSViewColored* view = nullptr;
        PopoverBackground* popover = nullptr;
        QLineEdit* nameField = nullptr;
        QLineEdit* addressField = nullptr;
        QLineEdit* portField = nullptr;
        NSLabel* deleteField = nullptr;
        VNKButton* saveButton = nullptr;
        VNKButton* closeButton = nullptr;
        Switch* sslBypassSwitch = nullptr;
        NSViewColored* deleteView = nullptr;
        VNKButton* deleteButton = nullptr;
        VNKButton* deleteCancelButton = nullptr;
        NSViewColored* serverSettingsView = nullptr;
        PopoverBackground* serverSettingsPopover = nullptr;
        VNKButton* serverSettingsMakeDefaultButton = nullptr;
        VNKButton* serverSettingsDoneButton = nullptr;
        QList<ServerSettingsRow*> rows;
    };
    void setOutlets(const Outlets& outlets);

private:
    void flag(QLineEdit* field, bool error);
    QList<ServerSettingsRow*> shownRows() const;

    ServerManager& m_manager;
    QPointer<OrvixCloudManager> m_cloud;
    QPointer<Server> m_server;
    QPointer<NSViewColored> m_view;
    QPointer<PopoverBackground> m_popover;
    QPointer<QLineEdit> m_nameField;
    QPointer<QLineEdit> m_addressField;
    QPointer<QLineEdit> m_portField;
    QPointer<NSLabel> m_deleteField;
    QPointer<VNKButton> m_saveButton;
    QPointer<VNKButton> m_closeButton;
    QPointer<Switch> m_sslBypassSwitch;
    QPointer<NSViewColored> m_deleteView;
    QPointer<VNKButton> m_deleteButton;
    QPointer<VNKButton> m_deleteCancelButton;
    QPointer<NSViewColored> m_serverSettingsView;
    QPointer<PopoverBackground> m_serverSettingsPopover;
    QPointer<VNKButton> m_serverSettingsMakeDefaultButton;
    QPointer<VNKButton> m_serverSettingsDoneButton;
    QList<QPointer<ServerSettingsRow>> m_rows;
    // Whether the form is about a server that was there when it opened.
    bool m_editing = false;
};
