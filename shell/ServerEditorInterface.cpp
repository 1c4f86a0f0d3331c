// The interface file "ServerEditor": three popovers over the dimmed window. The form has a caption and a
// field for name, address and port, the TLS bypass switch, Cancel and Save; the delete confirmation asks
// its question over Cancel and Delete; the display settings stack one row per panel over a note, Make
// Default and Done.
#include "kit/InputFieldBackground.h"
#include "kit/InterfaceFonts.h"
#include "kit/NSLabel.h"
#include "kit/NSViewColored.h"
#include "kit/PopoverBackground.h"
#include "kit/Switch.h"
#include "kit/VNKButton.h"
#include "panels/PanelConstraints.h"
#include "platform/Translations.h"
#include "shell/InterfaceBuilders.h"
#include "shell/PageLayout.h"
#include "shell/ServerEditor.h"
#include "shell/ServerSettingsRow.h"

using namespace PageLayout;

namespace {

constexpr int formWidth = 400;
constexpr int inset = 30;
constexpr int captionWidth = 90;
// 30 + 90 = 120, so the fields start exactly where the caption column ends.
constexpr int fieldLeft = inset + captionWidth;
// The distance from one row's top to the next; a field is 30 high, which leaves 14 between fields.
constexpr int rowHeight = 44;
constexpr int settingsWidth = 380;

// The parent widget owns the label, so callers may ignore the returned pointer.
NSLabel* addLabel(QWidget* parent, const QString& text, const QFont& font, qreal grey, QRect frame,
                  TextAlignment alignment = TextAlignment::Left) {
    NSLabel* label = centredLabel(text, font, grey);
    label->setAlignment(alignment);
    label->setParent(parent);
    label->setGeometry(frame);
    return label;
}

// Writes the new button straight into the outlet passed as button. The title is translated here,
// so callers pass the untranslated text. The move comes after setParent because the position is
// relative to the parent.
void addButton(QWidget* parent, VNKButton*& button, const QString& title, int x, int y, int width = 110) {
    button = darkButton(translatedString(title), width);
    button->setParent(parent);
    button->move(x, y);
}

// A caption at the left and a field in its background at the right, on the form's row; the placeholder as
// it is shown.
QLineEdit* addField(QWidget* form, int row, const QString& caption, const QString& placeholder, int width) {
    // Rows 0, 1 and 2 start at 30, 74 and 118.
    const int y = 30 + row * rowHeight;
    // Moving the 20 high caption down by 5 centres it on the 30 high field.
    addLabel(form, translatedString(caption), systemFontOfSize(14), 0.75,
             QRect(inset, y + 5, captionWidth, 20));
    auto* background = new InputFieldBackground(form);
    background->setGeometry(fieldLeft, y, width, 30);
    // The field has to stay a direct child of the background: ServerEditor::backgroundOf finds the
    // background through parentWidget to flag and shake it.
    auto* field = new QLineEdit(background);
    field->setGeometry(12, 4, width - 24, 22);
    field->setFrame(false);
    field->setFont(systemFontOfSize(14));
    field->setPalette(fieldPalette(field->palette()));
    field->setPlaceholderText(placeholder);
    return field;
}

void buildForm(ServerEditor::Outlets& outlets) {
    auto* form = new PopoverBackground;
    outlets.popover = form;
    // 400 - 120 - 30 = 250, which leaves the same margin at the right as at the left.
    const int fieldWidth = formWidth - fieldLeft - inset;
    outlets.nameField =
        addField(form, 0, QStringLiteral("Name"), translatedString(QStringLiteral("My Server")), fieldWidth);
    outlets.addressField = addField(form, 1, QStringLiteral("Address"),
                                    translatedString(QStringLiteral("server.example.com")), fieldWidth);
    // A number needs no translation.
    outlets.portField =
        addField(form, 2, QStringLiteral("Port"), QString::fromLatin1(ServerEditor::defaultPort), 100);
    // Five characters are enough for 65535, the highest port the editor accepts.
    outlets.portField->setMaxLength(5);

    // The row after the three fields, at 30 + 3 * 44 = 162.
    const int switchRow = 30 + 3 * rowHeight;
    addLabel(form, translatedString(QStringLiteral("Without TLS")), systemFontOfSize(14), 0.75,
             QRect(inset, switchRow + 2, 200, 20));
    addLabel(form, translatedString(QStringLiteral("For agents that do not encrypt.")), systemFontOfSize(11),
             0.5, QRect(inset, switchRow + 22, 220, 16));
    outlets.sslBypassSwitch = new Switch(form);
    outlets.sslBypassSwitch->move(formWidth - inset - 62 + 4, switchRow - 1);

    const int buttons = switchRow + 66;
    // The pair is centred with 12 between: Cancel spans 74 to 194 and Save 206 to 326 of the 400.
    addButton(form, outlets.closeButton, QStringLiteral("Cancel"), formWidth / 2 - 120 - 6, buttons, 120);
    // Only a first title; ServerEditor::willShow sets it to Save or Add Server at each opening.
    addButton(form, outlets.saveButton, QStringLiteral("Save"), formWidth / 2 + 6, buttons, 120);
    // The buttons start at 162 + 66 = 228, so the form is 288 high.
    form->setFixedSize(formWidth, buttons + 32 + 28);
    outlets.view = overlayAround(form);
}

void buildDeleteConfirmation(ServerEditor::Outlets& outlets) {
    constexpr int width = 400;
    auto* popover = new PopoverBackground;
    // This popover is not among the outlets, so the ServerEditor constructor cannot set this as it
    // does for the form's popover.
    popover->setBlockClicks(true);
    // Created without text; the question has to be set through the deleteField outlet.
    outlets.deleteField = addLabel(popover, QString(), interfaceBoldFont(15), 0.9,
                                   QRect(inset, 30, width - 2 * inset, 22), TextAlignment::Center);
    addLabel(popover,
             translatedString(QStringLiteral("This removes it from every computer that syncs the list.")),
             systemFontOfSize(12), 0.55, QRect(inset, 58, width - 2 * inset, 18), TextAlignment::Center);
    addButton(popover, outlets.deleteCancelButton, QStringLiteral("Cancel"), width / 2 - 110 - 6, 98);
    addButton(popover, outlets.deleteButton, QStringLiteral("Delete"), width / 2 + 6, 98);
    popover->setFixedSize(width, 98 + 32 + 28);
    outlets.deleteView = overlayAround(popover);
}

void buildDisplaySettings(ServerEditor::Outlets& outlets) {
    auto* popover = new PopoverBackground;
    popover->setBlockClicks(true);
    outlets.serverSettingsPopover = popover;
    // Large is offered where a panel has a large tile.
    const struct {
        const char* title;
        // Has to match a preferenceKey in ServerEditor::rowKeys, through which the editor finds
        // the row. That table, not this one, decides the order on screen.
        const char* key;
        int segments;
    } rows[] = {{"CPU", "cpu", 2},         {"Memory", "memory", 2},     {"Disks", "disks", 2},
                {"Network", "network", 3}, {"Load Average", "load", 3}, {"Disk Activity", "activity", 3},
                {"Sensors", "sensors", 2}, {"Uptime", "uptime", 2}};
    // Every row is made once, whichever panels a server has; willShowServerSettings hides or
    // places them at each opening.
    for (const auto& row : rows)
        outlets.rows.append(new ServerSettingsRow(translatedString(QString::fromLatin1(row.title)),
                                                  QString::fromLatin1(row.key), row.segments, settingsWidth,
                                                  popover));

    // Below the rows, kept at the popover's bottom as its height follows the rows.
    auto* footer = new QWidget(popover);
    // 101 is what remains of the popover's smallest height, 126, below the 25 kept above the first
    // row.
    footer->setGeometry(0, 0, settingsWidth, 101);
    addLabel(footer, translatedString(QStringLiteral("Make Default applies these sizes to every server.")),
             systemFontOfSize(11), 0.5, QRect(inset, 14, settingsWidth - 2 * inset, 16),
             TextAlignment::Center);
    // Centred like the other pairs: 54 to 184 and 196 to 326 of the 380.
    addButton(footer, outlets.serverSettingsMakeDefaultButton, QStringLiteral("Make Default"),
              settingsWidth / 2 - 130 - 6, 44, 130);
    addButton(footer, outlets.serverSettingsDoneButton, QStringLiteral("Done"), settingsWidth / 2 + 6, 44,
              130);
    // The height without rows; willShowServerSettings adds one row height for each row it shows.
    popover->setFixedSize(settingsWidth, 126);
    pinBottom(footer, popover, 0);
    outlets.serverSettingsView = overlayAround(popover);
}

} // namespace

// The three builders fill separate outlets, so their order is free, but setOutlets has to come
// last because it copies the pointers as they are then.
void buildServerEditorInterface(ServerEditor& owner) {
    ServerEditor::Outlets outlets;
    buildForm(outlets);
    buildDeleteConfirmation(outlets);
    buildDisplaySettings(outlets);
    owner.setOutlets(outlets);
}
