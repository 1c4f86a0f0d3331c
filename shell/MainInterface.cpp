/*
 * Makes the main window, its menu bar and the About window in code and returns plain pointers to
 * them. The main window comes first because the menu bar is a child of its title bar; the menus
 * and the About window then fill in the rest of the struct. The menu items trigger nothing yet,
 * the version label has no text and neither window is shown, all of which is left to the caller.
 */
#include "shell/MainInterface.h"

#include "kit/AboutBackground.h"
#include "kit/InterfaceFonts.h"
#include "kit/MenuStyle.h"
#include "kit/NSLabel.h"
#include "kit/ZADWindow.h"
#include "kit/ZADWindowButton.h"
#include "kit/ZADWindowControls.h"

#include <QMenuBar>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// The menu bar sits in the dark title bar: quiet grey titles, a soft plate under the open one.
const char* const menuBarStyle = R"(
QMenuBar { background: transparent; color: #adadad; font-size: 13px; }
QMenuBar::item { background: transparent; padding: 4px 9px; border-radius: 5px; }
QMenuBar::item:selected, QMenuBar::item:pressed { background: rgba(255, 255, 255, 22); color: #e6e6e6; }
)";

// The menu owns the action, so the returned pointer is valid only as long as the menu is. The
// default empty sequence leaves an item without a shortcut.
QAction* item(QMenu* menu, const QString& title, const QKeySequence& shortcut = {}) {
    QAction* action = menu->addAction(title);
    action->setShortcut(shortcut);
    return action;
}

// One menu in the title bar, named after the program, holds the usual menus as its submenus, so that it
// never runs under the title however narrow the window is.
void buildMenus(MainInterface& interface) {
    QMenu* application = interface.menuBar->addMenu(QStringLiteral("Orvix View"));
    interface.aboutItem = item(application, QStringLiteral("About Orvix View"));
    application->addSeparator();

    QMenu* file = application->addMenu(QStringLiteral("File"));
    interface.closeItem = item(file, QStringLiteral("Close Window"), QKeySequence::Close);

    QMenu* servers = application->addMenu(QStringLiteral("Servers"));
    interface.serversMenu = servers;
    interface.addServerMenuItem = item(servers, QStringLiteral("Add Server..."), QKeySequence::New);
    interface.editServerMenuItem = item(servers, QStringLiteral("Edit Server..."));
    interface.deleteServerMenuItem = item(servers, QStringLiteral("Delete Server..."));

    QMenu* window = application->addMenu(QStringLiteral("Window"));
    // Qt has no standard key for minimizing or for a log, so these two sequences are written out,
    // while the standard keys follow the platform.
    interface.minimizeItem = item(window, QStringLiteral("Minimize"), QKeySequence(Qt::CTRL | Qt::Key_M));
    interface.zoomItem = item(window, QStringLiteral("Zoom"));
    window->addSeparator();
    interface.logItem = item(window, QStringLiteral("Log"), QKeySequence(Qt::CTRL | Qt::Key_L));

    QMenu* help = application->addMenu(QStringLiteral("Help"));
    interface.helpItem = item(help, QStringLiteral("Orvix View Help"), QKeySequence::HelpContents);
    help->addSeparator();
    interface.homepageItem = item(help, QStringLiteral("Orvix View Website"));
    interface.twitterItem = item(help, QStringLiteral("Follow Orvix View"));

    application->addSeparator();
    interface.settingsItem = item(application, QStringLiteral("Settings…"), QKeySequence::Preferences);
    application->addSeparator();
    interface.quitItem = item(application, QStringLiteral("Quit Orvix View"), QKeySequence::Quit);
}

void buildAboutWindow(MainInterface& interface) {
    auto* about = new ZADWindow;
    // Without this, an open About window would keep the program running after the main window had
    // closed.
    about->setAttribute(Qt::WA_QuitOnClose, false);
    about->setWindowTitle(QStringLiteral("Orvix View"));
    // The title bar's height is added to the 280 of the content: a bar 40 high would give a window
    // of 420 by 320.
    about->resize(420, int(ZADWindow::defaultTitleBarHeight()) + 280);
    // Equal least and greatest sizes fix the window. Both copy the current size, so the resize has
    // to come first.
    about->setMinimumSize(about->size());
    about->setMaximumSize(about->size());
    about->controls()->zoom()->setEnabled(false);

    auto* backdrop = new AboutBackground(about->contentView());
    auto* fill = new QVBoxLayout(about->contentView());
    // Without zero margins the layout would leave the style's usual border around the backdrop.
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(backdrop);

    // The backdrop's emblem stands in the upper half; the name and version go under it.
    auto* column = new QVBoxLayout(backdrop);
    // The spare height is divided 5 to 2 above and below the labels: of 140 to share, 100 goes
    // above and 40 below.
    column->addStretch(5);
    auto* name = new NSLabel;
    name->setFont(systemFontOfSize(30, QFont::Light));
    name->setTextColor(QColor::fromRgbF(0.9, 0.9, 0.9));
    name->setAlignment(TextAlignment::Center);
    name->setText(QStringLiteral("Orvix View"));
    column->addWidget(name);
    column->addSpacing(8);
    interface.aboutVersion = new NSLabel;
    interface.aboutVersion->setFont(systemFontOfSize(13));
    interface.aboutVersion->setTextColor(QColor::fromRgbF(0.6, 0.6, 0.6));
    interface.aboutVersion->setAlignment(TextAlignment::Center);
    column->addWidget(interface.aboutVersion);
    column->addStretch(2);
    // Closed by the keys of a dialog and of a window alike.
    for (const QKeySequence::StandardKey key : {QKeySequence::Cancel, QKeySequence::Close})
        new QShortcut(key, about, about, &QWidget::close);
    interface.aboutWindow = about;
}

} // namespace

MainInterface buildMainInterface() {
    MainInterface interface;
    interface.window = new ZADWindow;
    interface.window->setWindowTitle(QStringLiteral("Orvix View"));
    interface.window->setMinimumSize(MainInterface::minimumWindowSize);
    interface.window->resize(1000, 720);
    interface.menuBar = new QMenuBar(interface.window->titleBarView());
    // On a platform with a global menu bar, Qt would otherwise take the menus out of the window's
    // title bar.
    interface.menuBar->setNativeMenuBar(false);
    // The menus are children of the bar and take their style from its sheet. Setting a sheet
    // replaces the one before, so both texts go in together.
    interface.menuBar->setStyleSheet(QString::fromLatin1(menuBarStyle) +
                                     QString::fromLatin1(menuStyleSheet()));
    buildMenus(interface);
    buildAboutWindow(interface);
    return interface;
}
