/*
 * Connects the settings sheet to the stored settings. The constructor loads the interface, which
 * hands its widgets over through setOutlets, then gives each switch its store, key and
 * notification. After that the controller itself acts only on the buttons: two open web pages and
 * one closes the sheet.
 */
#include "shell/SettingsController.h"

#include "connection/OrvixCloudManager.h"
#include "platform/UserDefaults.h"
#include "shell/InterfaceFiles.h"
#include "shell/OverlayFade.h"
#include "shell/OverlayKeys.h"
#include "shell/ProjectPages.h"

#include <QDesktopServices>

const QString SettingsController::temperatureTypeKey = QStringLiteral("Temperature Type");
const QString SettingsController::temperatureChangedNotification =
    QStringLiteral("Settings-TemperatureChanged");
const QString SettingsController::iCloudSyncKey = QStringLiteral("iCloud Sync");

SettingsController::SettingsController(UserDefaults& defaults, NotificationCenter& notifications) {
    // Has to come first: the widgets are null until the interface is loaded, and the lines below
    // use them untested.
    InterfaceFiles::load(QStringLiteral("Settings"), *this);
    m_temperatureSwitch->setUserDefaults(&defaults);
    m_temperatureSwitch->setNotificationCenter(&notifications);
    m_temperatureSwitch->setKey(temperatureTypeKey);
    m_temperatureSwitch->setNotification(temperatureChangedNotification);
    m_icloudSwitch->setUserDefaults(&defaults);
    m_icloudSwitch->setNotificationCenter(&notifications);
    m_icloudSwitch->setKey(iCloudSyncKey);
    m_icloudSwitch->setNotification(OrvixCloudManager::settingsChangedNotification);
    // Setting the index does not redraw the switch, so updateState follows to show the stored
    // unit.
    m_temperatureSwitch->setSelectedIndex(int(defaults.integerForKey(temperatureTypeKey)));
    m_temperatureSwitch->updateState();
    m_view->setBlockClicks(true);
    m_doneButton->setTapaction(VNKTargetItem::itemWithTarget(this, &SettingsController::close));
    m_twitterButton->setTapaction(VNKTargetItem::itemWithTarget(this, &SettingsController::twitter));
    m_helpButton->setTapaction(VNKTargetItem::itemWithTarget(this, &SettingsController::help));
    OverlayKeys::bind(m_view, m_doneButton, m_doneButton);
}

SettingsController::~SettingsController() {
    // The QPointer is null if the view has already been destroyed, and deleting null does nothing.
    delete m_view;
}

// The widgets are held as QPointers, so each reads as null once it is deleted with the view.
void SettingsController::setOutlets(const Outlets& outlets) {
    m_view = outlets.view;
    m_content = outlets.content;
    m_temperatureSwitch = outlets.temperatureSwitch;
    m_icloudSwitch = outlets.icloudSwitch;
    m_doneButton = outlets.doneButton;
    m_twitterButton = outlets.twitterButton;
    m_helpButton = outlets.helpButton;
}

void SettingsController::twitter() {
    QDesktopServices::openUrl(ProjectPages::social());
}

void SettingsController::help() {
    QDesktopServices::openUrl(ProjectPages::help());
}

void SettingsController::close() {
    OverlayFade::dismiss(m_view, QEasingCurve::InOutQuad);
}
