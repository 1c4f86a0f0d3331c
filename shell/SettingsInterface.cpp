// The interface file "Settings": a popover in the middle of the dimmed window with a title, the
// temperature unit and the cloud mirror, each beside its caption, links to help and to the project's
// social-media page, and Done.
#include "kit/Artwork.h"
#include "kit/InterfaceFonts.h"
#include "kit/NSLabel.h"
#include "kit/NSViewColored.h"
#include "kit/PopoverBackground.h"
#include "kit/SegmentedControl.h"
#include "kit/Switch.h"
#include "kit/VNKButton.h"
#include "platform/Translations.h"
#include "shell/InterfaceBuilders.h"
#include "shell/PageLayout.h"
#include "shell/SettingsController.h"

#include <QFontMetrics>

using namespace PageLayout;

namespace {

constexpr int panelWidth = 340;
constexpr int inset = 30;

NSLabel* addLabel(QWidget* panel, const QString& text, const QFont& font, qreal grey, QRect frame) {
    NSLabel* label = centredLabel(text, font, grey);
    label->setAlignment(TextAlignment::Left);
    label->setParent(panel);
    label->setGeometry(frame);
    return label;
}

// A link: its caption alone in the accent colour, lighter while pressed, as wide as the caption.
VNKButton* addLink(QWidget* panel, const QString& caption) {
    auto* link = new VNKButton(panel);
    const QFont font = systemFontOfSize(13);
    link->setFont(font);
    link->setTextColor(Artwork::Palette::accent());
    link->setAlternateTextColor(Artwork::Palette::accent().lighter(140));
    link->setTitle(caption);
    link->setCursor(Qt::PointingHandCursor);
    link->setFixedSize(QFontMetrics(font).horizontalAdvance(caption) + 8, 22);
    return link;
}

} // namespace

void buildSettingsInterface(SettingsController& owner) {
    auto* content = new PopoverBackground;
    addLabel(content, translatedString(QStringLiteral("Settings")), interfaceBoldFont(15), 0.9,
             QRect(inset, 24, panelWidth - 2 * inset, 22));

    addLabel(content, translatedString(QStringLiteral("Temperature")), systemFontOfSize(14), 0.75,
             QRect(inset, 83, 160, 20));
    auto* temperature = new SegmentedControl(content);
    temperature->move(panelWidth - inset - temperature->width() + 4, 72);

    addLabel(content, translatedString(QStringLiteral("Sync Server List")), systemFontOfSize(14), 0.75,
             QRect(inset, 136, 160, 20));
    auto* icloud = new Switch(content);
    icloud->move(panelWidth - inset - 62 + 4, 125);
    addLabel(content, translatedString(QStringLiteral("Shares the list through your cloud folder.")),
             systemFontOfSize(11), 0.5, QRect(inset, 156, panelWidth - 2 * inset, 16));

    // The two links side by side, centred under the settings.
    VNKButton* help = addLink(content, translatedString(QStringLiteral("Help")));
    VNKButton* twitter = addLink(content, translatedString(QStringLiteral("Follow Us")));
    constexpr int linkGap = 24;
    const int linksLeft = (panelWidth - help->width() - linkGap - twitter->width()) / 2;
    help->move(linksLeft, 190);
    twitter->move(help->x() + help->width() + linkGap, 190);

    VNKButton* done = darkButton(translatedString(QStringLiteral("Done")), 110);
    done->setParent(content);
    done->move((panelWidth - 110) / 2, 230);
    content->setFixedSize(panelWidth, 230 + 32 + 26);

    SettingsController::Outlets outlets;
    outlets.view = overlayAround(content);
    outlets.content = content;
    outlets.temperatureSwitch = temperature;
    outlets.icloudSwitch = icloud;
    outlets.doneButton = done;
    outlets.twitterButton = twitter;
    outlets.helpButton = help;
    owner.setOutlets(outlets);
}
