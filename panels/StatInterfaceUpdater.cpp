/*
 * Builds the notice tile with its message and two buttons, and carries out their taps. info looks
 * up the platform's published address, has downloadAddress filter it and, if one is left, hides
 * the notice and opens the page. hide stores the dismissal, detaches the tile and has the server
 * rebuild its interface.
 */
#include "panels/StatInterfaceUpdater.h"

#include "connection/OVSVersionChecker.h"
#include "kit/InterfaceFonts.h"
#include "kit/NSLabel.h"
#include "kit/VNKButton.h"
#include "kit/VNKImage.h"
#include "panels/LayoutGrid.h"
#include "panels/PanelKit.h"
#include "panels/Server.h"
#include "platform/Translations.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

VNKButton* makeDarkButton(const QString& title, const VNKTargetItem& action) {
    auto* button = new VNKButton;
    button->resize(50, 32);
    button->setLeftMargin(10);
    button->setRightMargin(10);
    button->setFont(systemFontOfSize(13));
    button->setTextColor(QColor::fromRgbF(1, 1, 1, 0.5f));
    button->setImage(VNKImage::threePartImageFromImage(KitImage::named("button-dark22"), 21));
    button->setAlternateImage(VNKImage::threePartImageFromImage(KitImage::named("button-dark22-down"), 21));
    button->setTitle(title);
    button->setTapaction(action);
    return button;
}

} // namespace

StatInterfaceUpdater::StatInterfaceUpdater(Server* server) : StatInterface(server) {
    loadInterface();
}

void StatInterfaceUpdater::loadInterface() {
    StatsSectionsBackground* tile = makeModuleTile(52);

    // The name goes in after translation, so each language can put the placeholder where its word
    // order needs it.
    const QString message =
        translatedString("A new version of %@ is available!").replace("%@", QStringLiteral("Orvix Server"));
    NSLabel* label = makeSemiboldLabel(message, TextAlignment::Left);
    // Must be sized before the buttons are laid out, as their left edge comes from this width: a
    // label 200 wide gives 15 + 200 + 40 = 255.
    label->sizeToFit();
    label->move(15, 18);
    label->setParent(tile);
    interfaceObjects().insert("label1", label);

    VNKButton* more = makeDarkButton(translatedString("More Info"),
                                     VNKTargetItem::itemWithTarget(this, &StatInterfaceUpdater::info));
    VNKButton* hide = makeDarkButton(translatedString("Hide"),
                                     VNKTargetItem::itemWithTarget(this, &StatInterfaceUpdater::hide));
    interfaceObjects().insert("more", more);
    interfaceObjects().insert("hide", hide);
    // The buttons share what is left to the right of the message.
    const int buttonsStart = label->x() + label->width() + 40;
    layoutGrid(QList<QWidget*>{more, hide}, tile,
               GridOptions{.columns = 2, .hStart = buttonsStart, .hEnd = 10, .hSpacing = 0, .top = 10});
}

QUrl StatInterfaceUpdater::downloadAddress(const QString& published) {
    // The document comes from the network: a browser is only ever given a web page.
    const QUrl address(published, QUrl::StrictMode);
    const bool web = address.scheme() == QLatin1String("https") || address.scheme() == QLatin1String("http");
    // A file address, or a web scheme without a host, comes back as an empty QUrl, which info
    // takes as nothing to open.
    return address.isValid() && web && !address.host().isEmpty() ? address : QUrl();
}

void StatInterfaceUpdater::info() {
    const OVSVersionChecker* checker = server()->versionChecker();
    const QString key = OVSVersionChecker::keyForPlatform(int(server()->platform));
    if (!checker || key.isNull())
        return;
    const QUrl address = downloadAddress(checker->urlForKey(key));
    if (address.isEmpty())
        return;
    // Reached only with a usable address, so a tap that finds none leaves the notice in place.
    hide();
    QDesktopServices::openUrl(address);
}

void StatInterfaceUpdater::hide() {
    hasUpdate = false;
    // The build is part of the key: hiding build 120 sets update_120 and leaves a later build's
    // key unset.
    server()->setPreference(true, QStringLiteral("update_%1").arg(build));
    // Detaching also hides the widget but does not delete it.
    if (StatsSectionsBackground* tile = view())
        tile->setParent(nullptr);
    server()->rebuildInterfaceNow();
}

void StatInterfaceUpdater::cleanup() {
    for (const char* key : {"more", "hide"}) {
        // The actions target this object, so they are cleared while the buttons can still be
        // looked up.
        if (auto* button = object<VNKButton>(key))
            button->setTapaction({});
    }
    StatInterface::cleanup();
}
